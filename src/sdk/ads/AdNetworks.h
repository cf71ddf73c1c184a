// The advert networks the game talks to: one mediation network and one direct network,
// installed by the start-up code and reached by the advertising controller.
//
// Implements: the installed pair and, with none installed, networks that never fill (loads are
// accepted and never answered, nothing is ever ready, shows do nothing), like an SDK with no
// connection, so the game runs the same without any network.
// Does not: own the networks or forward events between them.
// Needs: nothing beyond the two network interfaces.
//
// Main thread only.
#pragma once

#include "sdk/ads/direct/DirectNetwork.h"
#include "sdk/ads/mediation/MediationNetwork.h"

namespace Sdk::Ads {

// Not owned: the start-up code keeps both alive while installed. Null uninstalls that one.
void SetNetworks(Mediation::MediationNetwork* mediation, Direct::DirectNetwork* direct);
// The installed networks, or ones that never fill.
Mediation::MediationNetwork& GetMediation();
Direct::DirectNetwork& GetDirect();

} // namespace Sdk::Ads
