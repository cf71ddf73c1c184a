/*
 * Loads sound clips from asset folders and plays them through a replaceable backend, with one
 * backend voice per channel. Audio owns the backend, a clip cache keyed by file path, and a list
 * of the live channels, which attach on construction and detach on destruction, so it must outlive
 * them. Playing, stopping and querying a channel go through Synced, which hands the backend the
 * current game time first. The null backend makes no sound and works out from that time whether a
 * clip would still be playing.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/detail/ClipFile.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <utility>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// The same rule as every resource path: relative, slash-separated, no way out of the roots.
bool IsSafeFolder(std::string_view folder) {
    // A backslash is a separator on Windows, and a NUL would cut the path short in C file calls.
    if (folder.empty() || folder.front() == '/' || folder.find('\\') != std::string_view::npos ||
        folder.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // The test is <= so that a trailing slash is caught: "a/" yields the part "a" and then an
    // empty part at position 2, which is refused. For "a" alone, start jumps to 2, past the size
    // of 1, and the loop ends.
    while (start <= folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        const std::string_view part = folder.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsClipFile(const fs::path& file) {
    std::string extension = file.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wav" || extension == ".ogg";
}

// File name -> file, the earliest root's file winning.
std::map<std::string, std::string> ListClipFiles(const std::vector<std::string>& roots, std::string_view folder) {
    // The map sorts by file name, so the order of clips does not depend on how the file system
    // lists a directory.
    std::map<std::string, std::string> files;
    for (const std::string& root : roots) {
        const fs::path directory = fs::path(root) / folder;
        std::error_code error;
        // A root without this folder is skipped silently, since the folder need not exist in every
        // root.
        if (!fs::is_directory(directory, error)) {
            continue;
        }
        // The error-code overloads avoid exceptions. A failed step ends the listing of this root
        // but keeps the files found so far, while the separate typeError lets a single unreadable
        // entry be passed over.
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError) && IsClipFile(it->path())) {
                files.try_emplace(it->path().filename().string(), it->path().string());
            }
        }
        if (error) {
            Log::Error("Sound folder " + directory.string() + " cannot be listed: " + error.message());
        }
    }
    return files;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// NullAudioBackend

void NullAudioBackend::Load(const AudioClip&) {}

int NullAudioBackend::OpenVoice() {
    // Voice numbers are indices, so closed slots stay in the list and are reused: with 0, 1 and 2
    // open, closing 1 makes the next call return 1.
    auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& voice) { return !voice.open; });
    if (free == voices.end()) {
        free = voices.insert(voices.end(), Voice{});
    }
    *free = Voice{.open = true};
    return static_cast<int>(free - voices.begin());
}

void NullAudioBackend::CloseVoice(int voice) {
    if (Voice* found = Find(voice)) {
        *found = Voice{};
    }
}

void NullAudioBackend::Play(int voice, const AudioClip& clip, bool loop) {
    if (Voice* found = Find(voice)) {
        found->playing = true;
        found->loop = loop;
        found->length = clip.length;
        // Playing again on the same voice restarts the clip from the current game time.
        found->startTime = now;
    }
}

void NullAudioBackend::Stop(int voice) {
    if (Voice* found = Find(voice)) {
        found->playing = false;
    }
}

void NullAudioBackend::SetGain(int voice, float gain) {
    if (Voice* found = Find(voice)) {
        found->gain = gain;
    }
}

bool NullAudioBackend::IsPlaying(int voice) const {
    const Voice* found = Find(voice);
    // Written as a negated comparison so that a NaN length also counts as not playing. A
    // zero-length clip never plays, even looped.
    if (!found || !found->playing || !(found->length > 0.0f)) {
        return false;
    }
    // A 2-second clip started at game time 10 plays until the time reaches 12; a looping one plays
    // until stopped.
    return found->loop || now - found->startTime < found->length;
}

void NullAudioBackend::SetGameTime(double seconds) { now = seconds; }

// Nothing to do, since progress is measured only by the times passed to SetGameTime.
void NullAudioBackend::SetPaused(bool) {}

float NullAudioBackend::GetGain(int voice) const {
    const Voice* found = Find(voice);
    return found ? found->gain : 0.0f;
}

std::size_t NullAudioBackend::OpenVoiceCount() const {
    return static_cast<std::size_t>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.open; }));
}

const NullAudioBackend::Voice* NullAudioBackend::Find(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(voices.size()) || !voices[static_cast<std::size_t>(voice)].open) {
        return nullptr;
    }
    return &voices[static_cast<std::size_t>(voice)];
}

NullAudioBackend::Voice* NullAudioBackend::Find(int voice) {
    return const_cast<Voice*>(std::as_const(*this).Find(voice));
}

// ---------------------------------------------------------------------------------------------
// AudioChannel

AudioChannel::AudioChannel() : audio(&GetRuntime().GetAudio()), voice(audio->Attach(*this)) {}

AudioChannel::~AudioChannel() { audio->Detach(*this); }

void AudioChannel::SetClip(std::shared_ptr<const AudioClip> value) {
    if (value == clip) {
        return;
    }
    // Stops the voice while the old clip is still referenced, so that it is not left playing a
    // clip this channel has let go.
    Stop();
    clip = std::move(value);
}

void AudioChannel::SetVolume(float value) {
    // NaN fails every comparison and would reach the mixer as garbage.
    const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    if (clamped != volume) {
        volume = clamped;
        ApplyGain();
    }
}

void AudioChannel::SetMute(bool value) {
    if (value != mute) {
        mute = value;
        ApplyGain();
    }
}

void AudioChannel::Play() {
    if (!clip) {
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning("Sound \"" + clip->name + "\" not played: its channel on \"" + GetName() + "\" is inactive");
        return;
    }
    audio->Synced().Play(voice, *clip, loop);
}

void AudioChannel::Stop() { audio->Synced().Stop(voice); }

bool AudioChannel::IsPlaying() const { return clip && audio->Synced().IsPlaying(voice); }

// Muting sends a gain of zero but leaves volume alone, so unmuting restores the previous level.
void AudioChannel::ApplyGain() { audio->backend->SetGain(voice, mute ? 0.0f : volume); }

// ---------------------------------------------------------------------------------------------
// Audio

Audio::Audio(const Time& gameTime, const Resources& assets)
    : time(gameTime), resources(assets), backend(std::make_unique<NullAudioBackend>()) {}

Audio::~Audio() = default;

// Moves the channels to another backend; null selects the silent one. Voice numbers mean something
// only to the backend that issued them, so they are closed on the old backend before it is
// destroyed and reopened on the new one. Gains are applied again, but sounds that were playing are
// not restarted.
void Audio::SetBackend(std::unique_ptr<AudioBackend> replacement) {
    for (AudioChannel* channel : channels) {
        backend->CloseVoice(channel->voice);
    }
    backend = replacement ? std::move(replacement) : std::make_unique<NullAudioBackend>();
    backend->SetGameTime(time.GetTime());
    backend->SetPaused(paused);
    // A new backend has seen none of the cached clips, so they are loaded before a channel can ask
    // it to play one.
    for (const auto& [file, clip] : clipsByFile) {
        backend->Load(*clip);
    }
    for (AudioChannel* channel : channels) {
        channel->voice = backend->OpenVoice();
        channel->ApplyGain();
    }
}

std::vector<std::shared_ptr<const AudioClip>> Audio::LoadClips(std::string_view folder) {
    std::vector<std::shared_ptr<const AudioClip>> clips;
    if (!IsSafeFolder(folder)) {
        Log::Error("Sound folder \"" + std::string(folder) + "\" refused: it is not a relative path inside the assets");
        return clips;
    }
    for (const auto& [fileName, file] : ListClipFiles(resources.GetRoots(), folder)) {
        // Keyed by the full path, so loading a folder again returns the same clip objects, and
        // SetClip can recognise an unchanged clip by its pointer.
        if (auto known = clipsByFile.find(file); known != clipsByFile.end()) {
            clips.push_back(known->second);
            continue;
        }
        const detail::ClipLength length = detail::ReadClipLength(file);
        // An unreadable file is left out without failing the rest of the folder. It is not cached,
        // so a later call tries it again.
        if (!length.seconds) {
            Log::Error("Sound file " + file + " left out: " + length.problem);
            continue;
        }
        auto clip = std::make_shared<const AudioClip>(
            AudioClip{.name = fs::path(fileName).stem().string(), .length = *length.seconds, .file = file});
        backend->Load(*clip);
        clipsByFile.emplace(file, clip);
        clips.push_back(std::move(clip));
    }
    return clips;
}

void Audio::Update() {
    // Only changes of the pause state are forwarded, while the time is passed on with every
    // update.
    if (time.IsPaused() != paused) {
        paused = time.IsPaused();
        backend->SetPaused(paused);
    }
    Synced();
}

AudioBackend& Audio::Synced() {
    backend->SetGameTime(time.GetTime());
    return *backend;
}

int Audio::Attach(AudioChannel& channel) {
    channels.push_back(&channel);
    const int voice = backend->OpenVoice();
    // ApplyGain cannot be used here: the channel's voice field is only assigned once this function
    // returns.
    backend->SetGain(voice, 1.0f);
    return voice;
}

void Audio::Detach(AudioChannel& channel) {
    backend->CloseVoice(channel.voice);
    // Without this, SetBackend would later write to a destroyed channel.
    std::erase(channels, &channel);
}

} // namespace Engine
