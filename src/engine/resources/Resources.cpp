/*
 * Turns resource paths without extensions into text, textures, sprites and materials, and builds
 * game objects from registered templates. A file path is checked first, then tried under the roots
 * in the order they were added. Textures and materials are cached under the path as asked for, and
 * only once loaded, so a failed load is tried again on the next call. Text and sprites are built
 * anew on each call, though sprites share the cached texture. The parse functions hand their
 * failures back as values, and the callers log them and return null or an empty list. Templates
 * live apart from the files: a factory must be registered under a path before that path can be
 * instantiated.
 */
#include "engine/resources/Resources.h"

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <utility>

namespace Engine {
namespace {

using JsonValue = nlohmann::json;
namespace fs = std::filesystem;

// Paths come from data files too; control bytes are escaped so a log line stays one line.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
        // count as control bytes and be escaped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            constexpr std::string_view Hex = "0123456789abcdef";
            quoted += "\\x";
            // High half first, then low: a newline, 0x0a, comes out as \x0a.
            quoted += Hex[static_cast<unsigned char>(c) >> 4];
            quoted += Hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Why a resource path is refused, or nothing when it stays inside the asset roots.
std::optional<std::string_view> PathProblem(std::string_view path) {
    if (path.empty()) {
        return "it is empty";
    }
    // fs::path drops the left side of a join when the right side is absolute, so the root would be
    // lost in ResolveFile.
    if (path.front() == '/') {
        return "it is absolute";
    }
    // The loop below splits at '/' only. Where a backslash separates folders too, "a\..\b" would
    // pass it as one harmless-looking part.
    if (path.find('\\') != std::string_view::npos) {
        return "it holds a backslash";
    }
    // A C string, such as the one handed to stbi_info, ends at its first NUL, so the file opened
    // would not be the one named here.
    if (path.find('\0') != std::string_view::npos) {
        return "it holds a NUL character";
    }
    std::size_t start = 0;
    // "<=" gives a trailing slash its own turn: for "a/" start reaches 2, the size, and the empty
    // part found there refuses the path. For "a/b" start goes from 2 to 4 and the loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) {
            return "it has an empty part";
        }
        if (part == "." || part == "..") {
            return "it has a \".\" or \"..\" part";
        }
        start = end + 1;
    }
    return std::nullopt;
}

// "ui/card" gives "card"; a path without a slash is returned whole. The result is a view into the
// argument, so it must not outlive that text.
std::string_view LastPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> ReadWholeFile(const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    if (stream) {
        contents << stream.rdbuf();
    }
    // Tests the file stream, not `contents`: inserting an empty file sets the fail bit on
    // `contents` only, so an empty file still reads as an empty string.
    if (!stream || stream.bad()) {
        Log::Error("Resources: could not read " + file);
        return std::nullopt;
    }
    return std::move(contents).str();
}

// Fills `out` from a JSON array of `minCount` to out.size() finite numbers; the rest of `out`
// keeps what the caller put there.
bool ReadNumbers(const JsonValue& value, std::size_t minCount, std::span<float> out) {
    // The upper bound keeps the writes below inside `out`.
    if (!value.is_array() || value.size() < minCount || value.size() > out.size()) {
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::optional<float> number = Json::As<float>(value[i]);
        if (!number || !std::isfinite(*number)) {
            return false;
        }
        // A bad element further on leaves the earlier ones already overwritten. The callers give
        // up their whole result on false, so a half-read array is not used.
        out[i] = *number;
    }
    return true;
}

// Checks one sheet entry against the texture's size in pixels; `texture` must not be null.
// Failures carry only the reason, and ParseSheet adds the file and the entry's index.
Result<Sprite> ParseSheetEntry(const JsonValue& entry, const std::shared_ptr<const Texture>& texture,
                               float pixelsPerUnit) {
    if (!entry.is_object()) {
        return Result<Sprite>::Failure("not an object");
    }
    std::string name = Json::GetMember(entry, "name", "");
    if (name.empty()) {
        return Result<Sprite>::Failure("\"name\" must be a non-empty string");
    }
    std::array<float, 4> rect{};
    const auto rectValue = entry.find("rect");
    if (rectValue == entry.end() || !ReadNumbers(*rectValue, 4, rect)) {
        return Result<Sprite>::Failure("\"rect\" must be [x, y, width, height]");
    }
    const auto [x, y, width, height] = rect;
    // Touching the far edge is allowed: on a texture 64 wide, x 48 with width 16 passes and width
    // 17 fails.
    if (width <= 0.0f || height <= 0.0f || x < 0.0f || y < 0.0f ||
        x + width > static_cast<float>(texture->width) || y + height > static_cast<float>(texture->height)) {
        return Result<Sprite>::Failure("\"rect\" must have a positive size and lie within the " +
                                       std::to_string(texture->width) + " x " + std::to_string(texture->height) +
                                       " texture");
    }
    // The centre, kept when the entry has no pivot. A pivot that is present but malformed fails
    // the entry instead of falling back to this.
    std::array<float, 2> pivot{0.5f, 0.5f};
    if (const auto pivotValue = entry.find("pivot"); pivotValue != entry.end() && !ReadNumbers(*pivotValue, 2, pivot)) {
        return Result<Sprite>::Failure("\"pivot\" must be [x, y]");
    }
    return Sprite{.name = std::move(name),
                  .texture = texture,
                  .rect = {x, y, width, height},
                  .pivot = {pivot[0], pivot[1]},
                  .pixelsPerUnit = pixelsPerUnit};
}

// Nothing when the sheet as a whole is unusable; bad entries are logged and left out.
std::optional<std::vector<Sprite>> ParseSheet(const std::string& file, const std::string& text,
                                              const std::shared_ptr<const Texture>& texture) {
    // Returns nullopt so that each check can log and leave in a single return statement.
    const auto fail = [&file](const std::string& why) {
        Log::Error("Resources: malformed sprite sheet " + file + ": " + why);
        return std::nullopt;
    };
    const Result<JsonValue> parsed = Json::Parse(text);
    if (!parsed.IsOk()) {
        return fail(parsed.Error());
    }
    // `sheet`, and the iterators taken from it below, point into `parsed`, which has to stay alive
    // until the sprites are built.
    const JsonValue* sheet = &parsed.Value();
    if (!sheet->is_object()) {
        return fail("the top level must be an object");
    }
    // Taken from a default Sprite, so a sheet that names no scale matches the whole-image sprites
    // of LoadSprite.
    float pixelsPerUnit = Sprite{}.pixelsPerUnit;
    if (const auto value = sheet->find("pixelsPerUnit"); value != sheet->end()) {
        // A value that is not a number becomes 0 and is turned down by the same test as zero and
        // negative ones.
        pixelsPerUnit = Json::As<float>(*value).value_or(0.0f);
        if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0.0f) {
            return fail("\"pixelsPerUnit\" must be a positive number");
        }
    }
    const auto entries = sheet->find("sprites");
    if (entries == sheet->end() || !entries->is_array()) {
        return fail("\"sprites\" must be an array");
    }
    std::vector<Sprite> sprites;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if (Result<Sprite> sprite = ParseSheetEntry((*entries)[i], texture, pixelsPerUnit); sprite.IsOk()) {
            sprites.push_back(std::move(sprite).Value());
        } else {
            // The index counts from 0 over the array as written, skipped entries included, so it
            // points at the right place in the file.
            Log::Error("Resources: sprite sheet " + file + ": skipped entry " + std::to_string(i) + ": " +
                       sprite.Error());
        }
    }
    // Can be empty, when the array is empty or every entry was skipped; that is still a usable
    // sheet, unlike nullopt.
    return sprites;
}

// Stricter than ParseSheet: one bad colour, float or texture path fails the whole material. Only
// "shader" is required; the other sections may be left out.
Result<Material> ParseMaterial(std::string_view path, const std::string& text) {
    const Result<JsonValue> parsed = Json::Parse(text);
    if (!parsed.IsOk()) {
        return Result<Material>::Failure(parsed.Error());
    }
    const JsonValue* document = &parsed.Value();
    if (!document->is_object()) {
        return Result<Material>::Failure("the top level must be an object");
    }
    Material material;
    material.path = std::string(path);
    material.shader = Json::GetMember(*document, "shader", "");
    if (material.shader.empty()) {
        return Result<Material>::Failure("\"shader\" must be a non-empty string");
    }

    if (const auto colors = document->find("colors"); colors != document->end()) {
        if (!colors->is_object()) {
            return Result<Material>::Failure("\"colors\" must be an object");
        }
        for (const auto& [name, value] : colors->items()) {
            // Alpha starts at 1 because ReadNumbers leaves elements it is not given alone: [1, 0,
            // 0] becomes (1, 0, 0, 1).
            std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
            if (!ReadNumbers(value, 3, color)) {
                return Result<Material>::Failure("colour " + Quoted(name) + " must be [r, g, b] or [r, g, b, a]");
            }
            material.colors[name] = {color[0], color[1], color[2], color[3]};
        }
    }

    if (const auto floats = document->find("floats"); floats != document->end()) {
        if (!floats->is_object()) {
            return Result<Material>::Failure("\"floats\" must be an object");
        }
        for (const auto& [name, value] : floats->items()) {
            const std::optional<float> number = Json::As<float>(value);
            if (!number || !std::isfinite(*number)) {
                return Result<Material>::Failure("float " + Quoted(name) + " must be a number");
            }
            material.floats[name] = *number;
        }
    }

    if (const auto texture = document->find("texture"); texture != document->end()) {
        std::optional<std::string> texturePath = Json::As<std::string>(*texture);
        if (!texturePath) {
            return Result<Material>::Failure("\"texture\" must be a resource path");
        }
        material.texture = std::move(*texturePath);
        // The empty string is the one refused path let through. Only the text of the path is
        // checked here; whether a file exists there is not looked up.
        if (const auto problem = PathProblem(material.texture); problem && !material.texture.empty()) {
            return Result<Material>::Failure("texture path " + Quoted(material.texture) +
                                             " is refused: " + std::string(*problem));
        }
    }
    return material;
}

} // namespace

// Order matters: when two roots hold the same file, the earlier root wins.
Resources::Resources(std::vector<std::string> roots) : roots(std::move(roots)) {}

// The new root is searched last, so it adds files without overriding those of earlier roots.
// Textures and materials already cached are unaffected.
void Resources::AddRoot(std::string folder) { roots.push_back(std::move(folder)); }

// Roots are the outer loop, so the root outranks the extension: with {".png", ".jpg"}, a .jpg in
// the first root beats a .png in the second. A refused path is logged, but a file that is not
// found gives nullopt silently, and callers pass that on without a message.
std::optional<std::string> Resources::ResolveFile(std::string_view path,
                                                  std::initializer_list<std::string_view> extensions) const {
    if (const auto problem = PathProblem(path)) {
        Log::Error("Resources: refused path " + Quoted(path) + ": " + std::string(*problem));
        return std::nullopt;
    }
    for (const std::string& root : roots) {
        for (std::string_view extension : extensions) {
            // The extension is joined as text, so "card.v2" becomes "card.v2.png"; fs::path's
            // replace_extension would cut off ".v2".
            const fs::path candidate = fs::path(root) / (std::string(path) + std::string(extension));
            std::error_code error;
            // With the error_code overload an unreadable folder counts as "not here" and the
            // search goes on, where the other overload would throw.
            if (fs::is_regular_file(candidate, error)) {
                return candidate.string();
            }
        }
    }
    return std::nullopt;
}

// Reads the disk on every call, so edits to the file show up at once. Within one root .txt is
// preferred to .csv, and .csv to .json.
std::optional<std::string> Resources::LoadText(std::string_view path) {
    const auto file = ResolveFile(path, {".txt", ".csv", ".json"});
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::string> text = ReadWholeFile(*file);
    // Spreadsheet exports start with a byte order mark; left in, it would stick to the first field.
    if (text && text->starts_with("\xEF\xBB\xBF")) {
        // The mark is three bytes long in UTF-8.
        text->erase(0, 3);
    }
    return text;
}

// Gives the image's size and file name without its pixels. Callers asking for the same path share
// one Texture, which the cache keeps alive.
std::shared_ptr<const Texture> Resources::LoadTexture(std::string_view path) {
    // A hit skips the path check and the disk, so a file changed or a root added since the first
    // load goes unnoticed.
    if (const auto cached = textures.find(path); cached != textures.end()) {
        return cached->second;
    }
    const auto file = ResolveFile(path, {".png", ".jpg"});
    if (!file) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads just enough of the file to learn its dimensions; nothing is decoded. 0 means failure.
    if (stbi_info(file->c_str(), &width, &height, &channels) == 0) {
        const char* reason = stbi_failure_reason();
        Log::Error("Resources: " + *file + " is not a readable image (" + (reason ? reason : "unknown reason") + ")");
        return nullptr;
    }
    auto texture = std::make_shared<const Texture>(Texture{
        .path = std::string(path), .file = *file, .width = width, .height = height});
    textures.emplace(std::string(path), texture);
    return texture;
}

// The rectangle covers the whole image: a 64 x 32 texture gives {0, 0, 64, 32}. Pivot and
// pixelsPerUnit keep Sprite's defaults.
std::optional<Sprite> Resources::LoadSprite(std::string_view path) {
    auto texture = LoadTexture(path);
    if (!texture) {
        return std::nullopt;
    }
    return Sprite{.name = std::string(LastPart(path)),
                  .texture = texture,
                  .rect = {0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)}};
}

// Without a sheet beside the image the result is one sprite covering all of it. With a sheet that
// cannot be read or parsed the result is empty, not the whole image, so a broken sheet is not
// mistaken for a missing one.
std::vector<Sprite> Resources::LoadSprites(std::string_view path) {
    std::optional<Sprite> whole = LoadSprite(path);
    if (!whole) {
        return {};
    }
    // Appended to the file actually found, extension included: cards.png looks for
    // cards.png.sprites.json in the same folder.
    const std::string sheetFile = whole->texture->file + ".sprites.json";
    std::error_code error;
    if (!fs::is_regular_file(sheetFile, error)) {
        return {std::move(*whole)};
    }
    const std::optional<std::string> text = ReadWholeFile(sheetFile);
    if (!text) {
        return {};
    }
    return ParseSheet(sheetFile, *text, whole->texture).value_or(std::vector<Sprite>{});
}

// Cached like textures: the first successful load decides what later calls get, and a malformed
// file is parsed and logged again on each call.
std::shared_ptr<const Material> Resources::LoadMaterial(std::string_view path) {
    if (const auto cached = materials.find(path); cached != materials.end()) {
        return cached->second;
    }
    const auto file = ResolveFile(path, {".material.json"});
    if (!file) {
        return nullptr;
    }
    const std::optional<std::string> text = ReadWholeFile(*file);
    if (!text) {
        return nullptr;
    }
    Result<Material> material = ParseMaterial(path, *text);
    if (!material.IsOk()) {
        // ParseMaterial logs nothing itself, so this is where its reason reaches the log, together
        // with the file.
        Log::Error("Resources: malformed material " + *file + ": " + material.Error());
        return nullptr;
    }
    auto shared = std::make_shared<const Material>(std::move(material).Value());
    materials.emplace(std::string(path), shared);
    return shared;
}

// The path is only a key here: it is not checked by PathProblem and need not match a file.
void Resources::RegisterTemplate(std::string path, Factory factory) {
    if (!factory) {
        Log::Error("Resources: template " + Quoted(path) + " registered without a factory; ignored");
        return;
    }
    if (templates.contains(path)) {
        Log::Warning("Resources: template " + Quoted(path) + " registered again; the new one replaces it");
    }
    // emplace would keep the old factory. `path` is moved from here, so the messages that use it
    // have to come earlier.
    templates.insert_or_assign(std::move(path), std::move(factory));
}

bool Resources::HasTemplate(std::string_view path) const { return templates.contains(path); }

// An unknown path is logged and gives null. Otherwise the factory runs on every call; nothing
// built here is cached.
GameObject* Resources::Instantiate(std::string_view path, GameObject* parent) {
    const auto found = templates.find(path);
    if (found == templates.end()) {
        Log::Error("Resources: no template at " + Quoted(path));
        return nullptr;
    }
    // A copy: the factory may register templates itself, replacing the one being run.
    const Factory factory = found->second;
    GameObject& object = factory(parent);
    // A factory that built its object elsewhere still hands back a child of `parent`.
    if (object.GetParent() != parent) {
        object.SetParent(parent);
    }
    return &object;
}

} // namespace Engine
