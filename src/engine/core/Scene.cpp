/*
 * Owns the object tree through the roots and runs the hooks of the components in it. The registry
 * beside the tree holds plain pointers in creation order, and each change to it raises
 * registryVersion, which makes the cached per-type lists rebuild on their next lookup. Destroy
 * requests are queued as weak references and carried out by FlushDestroys, so a component leaves
 * the registry before its memory is freed.
 */
#include "engine/core/Scene.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {
namespace {

// A hook that throws must not take the frame loop down with it; the throw is the hook's
// failure, logged with the object's name so it can be found.
template <typename Hook>
void RunGuarded(Component& component, const char* hookName, Hook&& hook) {
    try {
        hook();
    } catch (const std::exception& error) {
        Log::Error(std::string(hookName) + " of " + component.GetName() + " failed: " + error.what());
    } catch (...) {
        Log::Error(std::string(hookName) + " of " + component.GetName() + " failed");
    }
}

} // namespace

Scene::~Scene() {
    // Children before parents is not needed: each unique_ptr tree frees itself. The registry
    // only holds observers, so clear it first to keep nobody looking at freed components.
    registry.clear();
    // Outdates the cached type lists too, which still hold pointers to the components about to be
    // freed.
    ++registryVersion;
    roots.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    if (parent) {
        ref.parentObject = parent;
        // A child made under an inactive parent starts out inactive in the hierarchy.
        ref.activeInHierarchy = parent->activeInHierarchy;
        ref.transform.parent = &parent->transform;
        parent->children.push_back(std::move(object));
    } else {
        roots.push_back(std::move(object));
    }
    return ref;
}

GameObject* Scene::FindObject(std::string_view name) const {
    std::vector<GameObject*> stack;
    // Pushed in reverse so that the first root is popped first; the same is done for children,
    // which gives A, A's children, then B.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (object->GetName() == name && !object->IsDestroyPending()) {
            return object;
        }
        const auto& kids = object->GetChildren();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

GameObject* Scene::FindPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& root : roots) {
        if (root->GetName() == rootName) {
            if (slash == std::string_view::npos) {
                return root.get();
            }
            // Root names may repeat, so a miss under one root moves on to the next of that name.
            // For "A/b/c" the root is asked for "b/c".
            if (GameObject* found = root->FindPath(path.substr(slash + 1))) {
                return found;
            }
        }
    }
    return nullptr;
}

// The component's own enabled state is not looked at: a disabled component on an active object is
// still found.
bool Scene::IsFindable(const Component& component) {
    return !component.IsDestroyed() && component.GetGameObject().IsActiveInHierarchy();
}

std::vector<Component*> Scene::GetLiveComponents() const {
    std::vector<Component*> live;
    live.reserve(registry.size());
    for (Component* component : registry) {
        if (!component->IsDestroyed()) {
            live.push_back(component);
        }
    }
    return live;
}

void Scene::Register(Component& component) {
    component.creationOrder = nextCreationOrder++;
    registry.push_back(&component);
    ++registryVersion;
}

void Scene::RunUpdatePass() {
    inUpdatePass = true;
    // Only what existed when the pass began takes part: components added by a hook get their
    // first frame next frame, as a newly created object would.
    const std::vector<Component*> snapshot = registry;
    // Two loops, so that the start hooks due this frame have run before the first frame hook does.
    // The snapshot holds plain pointers, so no component may be freed until both loops end.
    for (Component* component : snapshot) {
        if (!component->started && component->created && component->IsActiveAndEnabled()) {
            // Set before the hook runs, so one that throws is not started again next frame.
            component->started = true;
            RunGuarded(*component, "first-frame hook", [&] { component->OnStart(); });
        }
    }
    for (Component* component : snapshot) {
        // Activity is checked again here, so a component switched off by an earlier hook is
        // skipped at once, and one switched on after its turn in the first loop waits for the next
        // frame.
        if (component->started && component->IsActiveAndEnabled()) {
            RunGuarded(*component, "frame hook", [&] { component->OnUpdate(); });
        }
    }
    inUpdatePass = false;
}

void Scene::RequestDestroy(GameObject& object) { pendingDestroys.emplace_back(&object); }

void Scene::FlushDestroys() {
    // Destroy hooks may ask for more destroys; they run in this same flush.
    while (!pendingDestroys.empty()) {
        std::vector<WeakRef<GameObject>> batch;
        // Hooks may append to pendingDestroys, which would invalidate a loop over it; the swap
        // leaves them an empty queue to fill.
        batch.swap(pendingDestroys);
        for (WeakRef<GameObject>& ref : batch) {
            // An object can be gone by its turn, for instance when its parent came earlier in the
            // batch.
            if (GameObject* object = ref.Get()) {
                DestroyNow(*object);
            }
        }
    }
}

void Scene::DestroyNow(GameObject& object) {
    std::vector<GameObject*> subtree;
    object.CollectSubtree(subtree);
    // Children's hooks first, the way an object's parts are torn down before the object.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        for (auto& component : (*it)->components) {
            if (component->destroyed) {
                continue;
            }
            if (component->enabledCalled) {
                // Cleared before the hook, so the disable hook cannot run twice for one enable.
                component->enabledCalled = false;
                if (Runtime* runtime = Runtime::TryCurrent()) {
                    runtime->GetScheduler().StopOwnedBy(*component);
                }
                RunGuarded(*component, "disable hook", [&] { component->OnDisable(); });
            }
            // Stops work again because the disable hook may have scheduled more, and covers
            // components that were not enabled.
            if (Runtime* runtime = Runtime::TryCurrent()) {
                runtime->GetScheduler().StopOwnedBy(*component);
            }
            // Marked before the destroy hook, so searches made from inside it no longer return
            // this component.
            component->destroyed = true;
            if (component->created) {
                RunGuarded(*component, "destroy hook", [&] { component->OnDestroy(); });
            }
        }
    }
    object.KillSubtree();
    // Must come before the objects are freed: the test reads each component, and the registry may
    // not keep pointers to freed ones.
    if (std::erase_if(registry, [](const Component* component) { return component->IsDestroyed(); }) > 0) {
        ++registryVersion;
    }
    std::unique_ptr<GameObject> owned = Detach(object);
    owned.reset();
}

// Hands ownership to the caller, or null when the object is not in its parent's list or the roots.
std::unique_ptr<GameObject> Scene::Detach(GameObject& object) {
    auto& siblings = object.parentObject ? object.parentObject->children : roots;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == siblings.end()) {
        return nullptr;
    }
    std::unique_ptr<GameObject> owned = std::move(*it);
    siblings.erase(it);
    return owned;
}

void Scene::Change() {
    for (const auto& root : roots) {
        if (!root->SurvivesSceneChange()) {
            root->Destroy();
        }
    }
    // Removal from the roots is left to this call, as the loop above is still walking them.
    // Destroys queued earlier are carried out here too.
    FlushDestroys();
}

void Scene::NotifyApplicationQuit() {
    // Walks a copy, so a quit hook may add components without upsetting the loop. Inactive
    // components are told as well.
    for (Component* component : GetLiveComponents()) {
        RunGuarded(*component, "quit hook", [&] { component->OnApplicationQuit(); });
    }
}

} // namespace Engine
