# What the game itself needs; the tests' and benchmarks' own libraries are looked up in
# tests/ and bench/, only when those are built.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(SQLite3 REQUIRED)
# PNGs are read a row at a time (textures); the font library maps it already.
find_package(PNG REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
# The window's size as Xlib receives it, beside the GL driver that copies parts of its buffer;
# the window's background, set before it maps (SDL has no call for it).
find_package(X11 REQUIRED)

# Bullet's own CMake package is broken on Debian; pkg-config is reliable.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# The debug options panel (F1) is for development: AUTO builds it in except in Release and
# MinSizeRel builds; ON keeps it in any build, OFF leaves it out of every build.
set(ODDCARD_DEBUG_OVERLAY AUTO CACHE STRING "Debug options panel: AUTO, ON or OFF")
set_property(CACHE ODDCARD_DEBUG_OVERLAY PROPERTY STRINGS AUTO ON OFF)
if(ODDCARD_DEBUG_OVERLAY STREQUAL "AUTO")
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
    set(ODDCARD_WITH_DEBUG_OVERLAY OFF)
  else()
    set(ODDCARD_WITH_DEBUG_OVERLAY ON)
  endif()
elseif(ODDCARD_DEBUG_OVERLAY)
  set(ODDCARD_WITH_DEBUG_OVERLAY ON)
else()
  set(ODDCARD_WITH_DEBUG_OVERLAY OFF)
endif()
if(ODDCARD_WITH_DEBUG_OVERLAY)
  # Debian's library already holds the SDL2 and OpenGL3 backends.
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
endif()
message(STATUS "Debug options panel: ${ODDCARD_WITH_DEBUG_OVERLAY}")
