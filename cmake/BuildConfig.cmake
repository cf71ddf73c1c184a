# Build configuration: the identifiers a build ships with (advert units, the mediation SDK key,
# the direct network's ids, the points-reward action code, the policy page, the store id, the
# package id and the version) come from one JSON file and become compile-time constants.
# The file in the repository holds placeholders of the right forms; a release build points
# ODDCARD_BUILD_CONFIG at its own file, so real ids never need to be committed.
#
# In the project:  include(cmake/BuildConfig.cmake), then link `oddcard_build_config` and
#                  #include "config/BuildConfig.h" (namespace BuildConfig).
# On its own, to check a file before a release build:
#   cmake -DODDCARD_BUILD_CONFIG=release.json [-DODDCARD_BUILD_CONFIG_HEADER=out.h] -P cmake/BuildConfig.cmake
#
# Every value is checked against its form here, at configure time: a wrong id found by the ad
# network on a phone costs a release; found here it costs a line of output.

get_filename_component(oddcard_repo_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  if(NOT ODDCARD_BUILD_CONFIG)
    set(ODDCARD_BUILD_CONFIG "${oddcard_repo_root}/config/build.json")
  endif()
else()
  set(ODDCARD_BUILD_CONFIG "${oddcard_repo_root}/config/build.json" CACHE FILEPATH
      "JSON file with the build's advert ids, SDK key, store id, package id and version")
  set(ODDCARD_BUILD_CONFIG_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated")
  set(ODDCARD_BUILD_CONFIG_HEADER "${ODDCARD_BUILD_CONFIG_INCLUDE_DIR}/config/BuildConfig.h")
endif()

# Forms, as CMake regular expressions (which have no {n}, hence the repeats).
string(REPEAT "[0-9a-f]" 16 oddcard_hex16)
string(REPEAT "[0-9]" 6 oddcard_slot)
string(REPEAT "[0-9]" 8 oddcard_digits8)
string(REPEAT "[0-9]" 10 oddcard_digits10)
string(REPEAT "[A-Za-z0-9_~]" 16 oddcard_action)
string(REPEAT "[A-Za-z0-9-]" 86 oddcard_sdk_key)
set(oddcard_package_part "[A-Za-z][A-Za-z0-9_]*")
# Up to four parts of at most two digits: the version gates turn a version into one number
# with weight 100 per part, which orders versions only within that range.
set(oddcard_version_part "[0-9][0-9]?")
# Only characters that need no escaping in a C++ string literal or a CMake list.
set(oddcard_url_chars "[A-Za-z0-9._~:/?#@!&'()*+,=%-]")

set(ODDCARD_FORM_AD_UNIT "^${oddcard_hex16}$")
set(ODDCARD_FORM_AD_UNIT_TEXT "16 lowercase hexadecimal digits")
set(ODDCARD_FORM_APP_ID "^${oddcard_digits8}$")
set(ODDCARD_FORM_APP_ID_TEXT "8 decimal digits")
set(ODDCARD_FORM_SLOT "^${oddcard_slot}$")
set(ODDCARD_FORM_SLOT_TEXT "6 decimal digits")
set(ODDCARD_FORM_SLOT_LIST "^${oddcard_slot}(,${oddcard_slot})*$")
set(ODDCARD_FORM_SLOT_LIST_TEXT "slot ids of 6 decimal digits separated by \",\"")
set(ODDCARD_FORM_ACTION_CODE "^${oddcard_action}$")
set(ODDCARD_FORM_ACTION_CODE_TEXT "16 characters of letters, digits, \"_\" and \"~\"")
set(ODDCARD_FORM_SDK_KEY "^${oddcard_sdk_key}$")
set(ODDCARD_FORM_SDK_KEY_TEXT "86 characters of letters, digits and \"-\"")
set(ODDCARD_FORM_STORE_ID "^${oddcard_digits10}$")
set(ODDCARD_FORM_STORE_ID_TEXT "10 decimal digits")
set(ODDCARD_FORM_URL "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/${oddcard_url_chars}*)?$")
set(ODDCARD_FORM_URL_TEXT "an http:// or https:// address of the characters A-Z a-z 0-9 - . _ ~ : / ? # @ ! & ' ( ) * + , = %")
set(ODDCARD_FORM_PACKAGE "^${oddcard_package_part}\\.${oddcard_package_part}(\\.${oddcard_package_part})+$")
set(ODDCARD_FORM_PACKAGE_TEXT "three or more dot-separated parts, each a letter followed by letters, digits or \"_\"")
set(ODDCARD_FORM_VERSION "^${oddcard_version_part}(\\.${oddcard_version_part})?(\\.${oddcard_version_part})?(\\.${oddcard_version_part})?$")
set(ODDCARD_FORM_VERSION_TEXT "one to four dot-separated numbers of 0 to 99, such as 1.2.3")

# constant name | path in the JSON (dots) | form | SECRET when a bad value must not be echoed, else PLAIN
set(oddcard_build_config_fields
  "PackageId|app.packageId|PACKAGE|PLAIN"
  "AppVersion|app.version|VERSION|PLAIN"
  "AppStoreId|app.appStoreId|STORE_ID|PLAIN"
  "PolicyPageUrl|app.policyPageUrl|URL|PLAIN"
  "MediationSdkKey|mediation.sdkKey|SDK_KEY|SECRET"

  "MediationBannerAdUnit|mediation.adUnits.banner|AD_UNIT|PLAIN"
  "MediationRectangleAdUnit|mediation.adUnits.rectangle|AD_UNIT|PLAIN"
  "MediationPopupRectangleAdUnit|mediation.adUnits.popupRectangle|AD_UNIT|PLAIN"
  "MediationInterstitialAdUnit|mediation.adUnits.interstitial|AD_UNIT|PLAIN"
  "MediationRewardedVideoAdUnit|mediation.adUnits.rewardedVideo|AD_UNIT|PLAIN"
  "MediationAppOpenAdUnit|mediation.adUnits.appOpen|AD_UNIT|PLAIN"
  "DirectAppId|direct.appId|APP_ID|PLAIN"
  "DirectBannerSlot|direct.slots.banner|SLOT|PLAIN"
  "DirectRectangleSlots|direct.slots.rectangles|SLOT_LIST|PLAIN"
  "DirectInterstitialSlots|direct.slots.interstitials|SLOT_LIST|PLAIN"
  "DirectRewardedVideoSlot|direct.slots.rewardedVideo|SLOT|PLAIN"
  "PointsRewardActionCode|pointsReward.actionCode|ACTION_CODE|PLAIN")

function(oddcard_read_build_config file header)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Build configuration ${file} does not exist (see ODDCARD_BUILD_CONFIG).")
  endif()
  file(READ "${file}" json)
  string(JSON ignored ERROR_VARIABLE parse_error LENGTH "${json}")
  if(parse_error)
    message(FATAL_ERROR "Build configuration ${file} is not valid JSON: ${parse_error}")
  endif()

  # Gathered as a CMake list: a ";" in a message is escaped so that it stays one entry.
  set(problems "")
  set(constants "")
  foreach(field IN LISTS oddcard_build_config_fields)
    string(REPLACE "|" ";" parts "${field}")
    list(GET parts 0 constant)
    list(GET parts 1 dotted)
    list(GET parts 2 form)
    list(GET parts 3 secret)
    string(REPLACE "." ";" path "${dotted}")
    set(form_text "${ODDCARD_FORM_${form}_TEXT}")

    string(JSON type ERROR_VARIABLE missing TYPE "${json}" ${path})
    if(missing)
      list(APPEND problems "  \"${dotted}\" is missing (it must be ${form_text})")
      continue()
    endif()
    if(NOT type STREQUAL "STRING")
      string(TOLOWER "${type}" type)
      list(APPEND problems "  \"${dotted}\" must be a JSON string of ${form_text} (it is a ${type})")
      continue()
    endif()
    string(JSON value GET "${json}" ${path})
    if(NOT value MATCHES "${ODDCARD_FORM_${form}}")
      if(secret STREQUAL "SECRET")
        string(LENGTH "${value}" length)
        set(shown "the value given (${length} characters, not shown)")
      else()
        string(REPLACE ";" "\\;" escaped "${value}")
        set(shown "\"${escaped}\"")
      endif()
      list(APPEND problems "  \"${dotted}\" must be ${form_text}, not ${shown}")
      continue()
    endif()
    string(APPEND constants "inline constexpr std::string_view ${constant} = \"${value}\";\n")
  endforeach()

  if(problems)
    list(LENGTH problems count)
    list(JOIN problems "\n" listing)
    message(FATAL_ERROR "Build configuration ${file}: ${count} value(s) not of their form:\n${listing}")
  endif()

  if(header)
    set(ODDCARD_BUILD_CONFIG_SOURCE "${file}")
    set(ODDCARD_BUILD_CONFIG_CONSTANTS "${constants}")
    file(CONFIGURE OUTPUT "${header}" @ONLY CONTENT [=[
// Generated by cmake/BuildConfig.cmake from @ODDCARD_BUILD_CONFIG_SOURCE@.
// Edit that file, not this one; every value has been checked against its form.
#pragma once

#include <string_view>

namespace BuildConfig {

@ODDCARD_BUILD_CONFIG_CONSTANTS@
} // namespace BuildConfig
]=])
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  oddcard_read_build_config("${ODDCARD_BUILD_CONFIG}" "${ODDCARD_BUILD_CONFIG_HEADER}")
  message(STATUS "Build configuration ${ODDCARD_BUILD_CONFIG}: every value is of its form")
else()
  oddcard_read_build_config("${ODDCARD_BUILD_CONFIG}" "${ODDCARD_BUILD_CONFIG_HEADER}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ODDCARD_BUILD_CONFIG}")
  if(NOT TARGET oddcard_build_config)
    add_library(oddcard_build_config INTERFACE)
    target_include_directories(oddcard_build_config INTERFACE "${ODDCARD_BUILD_CONFIG_INCLUDE_DIR}")
  endif()
endif()
