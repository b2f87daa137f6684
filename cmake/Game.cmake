# The game layer: one component or record per file in these folders.
set(BRELLOWS_GAME_DIRS state board screens menus services editor scenes)
set(BRELLOWS_GAME_SOURCES)
foreach(dir ${BRELLOWS_GAME_DIRS})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND BRELLOWS_GAME_SOURCES ${_src})
endforeach()
if(BRELLOWS_GAME_SOURCES)
  add_library(brellows_game STATIC ${BRELLOWS_GAME_SOURCES})
  target_include_directories(brellows_game PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(brellows_game PUBLIC brellows_engine brellows_levels brellows_session PRIVATE brellows_warnings)
else()
  add_library(brellows_game INTERFACE)
  target_link_libraries(brellows_game INTERFACE brellows_engine brellows_levels brellows_session)
endif()

# Ad account settings (services/AdsConfig.h).
set(BRELLOWS_AD_APP_ID "house-app-7f3a21c9" CACHE STRING "Application id of the ad account")
set(BRELLOWS_AD_BANNER_UNIT_ID "house-banner-game-bottom" CACHE STRING "Ad unit id of the banner")
set(BRELLOWS_AD_INTERSTITIAL_UNIT_ID "house-interstitial-level-win" CACHE STRING "Ad unit id of the interstitial")
set(BRELLOWS_AD_REWARDED_UNIT_ID "house-rewarded-hints" CACHE STRING "Ad unit id of the rewarded video")
set(BRELLOWS_AD_NETWORK_NAME "house" CACHE STRING "Ad network name reported with every ad event")
configure_file(${CMAKE_SOURCE_DIR}/services/AdsConfig.h.in ${CMAKE_BINARY_DIR}/generated/services/AdsConfig.h @ONLY)

# Store addresses (screens/StorePages.h): the game's page and its maker's page.
set(BRELLOWS_STORE_PAGE_URL "https://play.google.com/store/apps/details?id=app.brellows.puzzle"
    CACHE STRING "The game's page in the app store (the rate prompt opens it)")
set(BRELLOWS_DEVELOPER_PAGE_URL "https://play.google.com/store/apps/dev?id=7315840926471853120"
    CACHE STRING "The maker's page in the app store")
configure_file(${CMAKE_SOURCE_DIR}/screens/StorePages.h.in ${CMAKE_BINARY_DIR}/generated/screens/StorePages.h @ONLY)

# The page that opens levels by address (editor/LevelLink.h); the browser
# build uses the page's own address instead.
set(BRELLOWS_LINK_BASE "https://brellows.app/" CACHE STRING "Address of the page that opens a level by link")
if(BRELLOWS_GAME_SOURCES)
  target_compile_definitions(brellows_game PUBLIC BRELLOWS_LINK_BASE="${BRELLOWS_LINK_BASE}")
else()
  target_compile_definitions(brellows_game INTERFACE BRELLOWS_LINK_BASE="${BRELLOWS_LINK_BASE}")
endif()
if(BRELLOWS_GAME_SOURCES)
  target_include_directories(brellows_game PUBLIC ${CMAKE_BINARY_DIR}/generated)
else()
  target_include_directories(brellows_game INTERFACE ${CMAKE_BINARY_DIR}/generated)
endif()
if(EMSCRIPTEN AND BRELLOWS_GAME_SOURCES)
  # The page's background jobs run in the level worker's module (app/gen):
  # the game leaves the generator and the solver to it (state/WorkHere.h).
  target_compile_definitions(brellows_game PUBLIC BRELLOWS_WORK_IN_WORKER)
endif()
