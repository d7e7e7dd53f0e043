# Settings of the build: the store page (details-page address + application identifier) and the
# privacy policy's address. Only the device layer reads them.
set(GLOOP_STORE_URL "https://play.google.com/store/apps/details?id=" CACHE STRING
    "The store's details-page address; the application identifier is appended")
set(GLOOP_APP_ID "com.gloopworks.slimefactory" CACHE STRING "The application identifier")
set(GLOOP_PRIVACY_URL "https://gloopworks.example/privacy" CACHE STRING
    "The address of the privacy policy document")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/platform/world/device.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    GLOOP_STORE_URL="${GLOOP_STORE_URL}" GLOOP_APP_ID="${GLOOP_APP_ID}"
    GLOOP_PRIVACY_URL="${GLOOP_PRIVACY_URL}")

# Settings of the build for a children's app: the defaults a parent may change in the parents'
# corner. Only the shell's settings file reads them.
option(GLOOP_PARENTAL_GATE "A grown-up's check before any link out of the app" ON)
option(GLOOP_TAP_TO_PLACE "Tap an item, then its place, as the one-finger way to drag" ON)
option(GLOOP_IDLE_NUDGE "The next thing to do bounces after a while without a touch" ON)
option(GLOOP_PAUSE_ON_FOCUS_LOSS "The game holds still while its window is in the background" ON)
set(GLOOP_CHILD_DEFINITIONS)
foreach(setting GLOOP_PARENTAL_GATE GLOOP_TAP_TO_PLACE GLOOP_IDLE_NUDGE GLOOP_PAUSE_ON_FOCUS_LOSS)
    if(${setting})
        list(APPEND GLOOP_CHILD_DEFINITIONS ${setting}=1)
    else()
        list(APPEND GLOOP_CHILD_DEFINITIONS ${setting}=0)
    endif()
endforeach()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/shell/child_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ${GLOOP_CHILD_DEFINITIONS})

# Settings of the build: the identifiers by which the ad networks know the game, the primary
# network's published test units, and whether requests forbid the advertising id. Only
# src/ads/stand_in/ad_settings.cpp reads them.
set(GLOOP_AD_SETTINGS
    "INTERSTITIAL_ANDROID|gloopworks/android/interstitial|primary interstitial unit (Android)"
    "BANNER_ANDROID1|gloopworks/android/banner1|primary banner 1 unit (Android)"
    "BANNER_ANDROID2|gloopworks/android/banner2|primary banner 2 unit (Android)"
    "SMART_BANNER_ANDROID3|gloopworks/android/smartbanner|primary adaptive banner unit (Android)"
    "REWARDED_ANDROID|gloopworks/android/rewarded|primary rewarded unit (Android)"
    "NATIVE_ANDROID|gloopworks/android/native|primary native unit (Android)"
    "INTERSTITIAL_IOS|gloopworks/ios/interstitial|primary interstitial unit (iOS)"
    "BANNER_IOS|gloopworks/ios/banner|primary banner unit (iOS)"
    "REWARDED_IOS|gloopworks/ios/rewarded|primary rewarded unit (iOS)"
    "NATIVE_IOS|gloopworks/ios/native|primary native unit (iOS)"
    "VIDEO_GAME_ID_ANDROID|1000001|video network game id (Android)"
    "VIDEO_GAME_ID_IOS|1000002|video network game id (iOS)"
    "REWARDED_PLACEMENT|rewardedVideo|video network rewarded placement"
    "TEST_INTERSTITIAL|test-unit/interstitial|primary network test interstitial unit"
    "TEST_BANNER|test-unit/banner|primary network test banner unit"
    "TEST_REWARDED|test-unit/rewarded|primary network test rewarded unit"
    "TEST_NATIVE|test-unit/native|primary network test native unit")
set(GLOOP_AD_DEFINITIONS)
foreach(entry IN LISTS GLOOP_AD_SETTINGS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 key)
    list(GET parts 1 default)
    list(GET parts 2 help)
    set(GLOOP_AD_${key} "${default}" CACHE STRING "Ads: ${help}")
    list(APPEND GLOOP_AD_DEFINITIONS GLOOP_AD_${key}="${GLOOP_AD_${key}}")
endforeach()
option(GLOOP_AD_NO_ADVERTISING_ID "Ad requests forbid the use of the advertising id" ON)
if(GLOOP_AD_NO_ADVERTISING_ID)
    list(APPEND GLOOP_AD_DEFINITIONS GLOOP_AD_NO_ADVERTISING_ID=1)
else()
    list(APPEND GLOOP_AD_DEFINITIONS GLOOP_AD_NO_ADVERTISING_ID=0)
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/ads/stand_in/ad_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ${GLOOP_AD_DEFINITIONS})
