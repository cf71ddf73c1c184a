// Assets by resource path: text, textures, sprites, materials and object templates.
//
// Implements: lookup of extension-less resource paths ("Master/answer", "Cards/0",
// "Skybox/Day") in asset root folders, in order, the first match winning; text files; texture
// files (size read from the header, cached by path); sprites, whole or sliced by a sidecar file;
// materials from JSON; object templates as factories registered under a path.
// Does not: decode pixels (the renderer does, from Texture::file), watch files, load audio.
// Needs: the asset roots from the start-up code. Main thread only.
//
// Resource paths are relative, slash-separated and extension-less. A path that could leave the
// asset roots (a ".." or "." part, a leading slash, a backslash, an empty part) is logged as an
// error and finds nothing. A missing resource is not logged: callers decide whether it matters.
//
// File formats:
//   Text      <path>.txt, <path>.csv or <path>.json, read whole (a UTF-8 byte order mark is dropped).
//   Texture   <path>.png or <path>.jpg.
//   Sheet     next to the texture file, <texture file>.sprites.json ("Cards/sheet.png.sprites.json"):
//               { "pixelsPerUnit": 100,
//                 "sprites": [ { "name": "ace", "rect": [x, y, w, h], "pivot": [0.5, 0.5] } ] }
//             rect in pixels from the image's top-left corner; pivot and pixelsPerUnit optional.
//   Material  <path>.material.json:
//               { "shader": "Sky", "colors": { "top": [r, g, b, a] }, "floats": { "exposure": 1.0 },
//                 "texture": "Skybox/DayClouds" }
//             colours with 3 or 4 components (alpha 1 if left out); all but "shader" optional.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;

// Pixels are decoded by the renderer from `file`.
struct Texture {
    std::string path;
    std::string file;
    int width = 0;
    int height = 0;
};

struct Sprite {
    std::string name;
    std::shared_ptr<const Texture> texture;
    // x, y, width, height in texture pixels, from the image's top-left corner (its first row).
    glm::vec4 rect{0.0f};
    // Normalised within the rect.
    glm::vec2 pivot{0.5f};
    float pixelsPerUnit = 100.0f;
};

struct Material {
    std::string path;
    std::string shader;
    std::map<std::string, glm::vec4> colors;
    std::map<std::string, float> floats;
    // A resource path; empty when the material has none.
    std::string texture;
};

class Resources {
public:
    explicit Resources(std::vector<std::string> roots);

    // Searched after the roots already given.
    void AddRoot(std::string folder);
    const std::vector<std::string>& GetRoots() const { return roots; }

    // "Master/answer" -> Master/answer.txt, .csv or .json.
    std::optional<std::string> LoadText(std::string_view path);
    // "Cards/0" -> Cards/0.png; the same object for the same path; null if none or unreadable.
    std::shared_ptr<const Texture> LoadTexture(std::string_view path);
    // The whole texture, named after the last part of the path, pivot at the centre.
    std::optional<Sprite> LoadSprite(std::string_view path);
    // The sprites of a sliced sheet, or the whole texture when it has no sheet file. Empty when
    // the texture is missing or its sheet file is malformed; a single bad entry is skipped.
    std::vector<Sprite> LoadSprites(std::string_view path);
    // "Skybox/Day" -> Skybox/Day.material.json; null if none or malformed (logged).
    std::shared_ptr<const Material> LoadMaterial(std::string_view path);

    // The file of the first root holding `path` plus one of the extensions (".png"; roots are
    // tried in order, then the extensions in order within each root).
    std::optional<std::string> ResolveFile(std::string_view path,
                                           std::initializer_list<std::string_view> extensions) const;

    // Builds the object under `parent` (null: a root object) and returns it.
    using Factory = std::function<GameObject&(GameObject* parent)>;
    // A second registration under the same path replaces the first, with a warning.
    void RegisterTemplate(std::string path, Factory factory);
    bool HasTemplate(std::string_view path) const;
    // Null and an error log when nothing is registered under the path.
    GameObject* Instantiate(std::string_view path, GameObject* parent);

private:
    std::vector<std::string> roots;
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures;
    std::map<std::string, std::shared_ptr<const Material>, std::less<>> materials;
    std::map<std::string, Factory, std::less<>> templates;
};

} // namespace Engine
