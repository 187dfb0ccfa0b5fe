# The SDK's core, orin_sdk: the engine-free part of sdk/ (sdk/core/), built and installed on its
# own so that a game on another engine can link it (find_package(OrinSDK CONFIG) ->
# OrinSDK::orin_sdk). Its only dependencies are the JSON reader below and nlohmann_json. It
# sees its own headers and the reader's and no layer's, so a core source that includes an
# engine header fails to compile (and scripts/check_layers.py refuses it first).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# The JSON reader (base/json), the one library below both the engine and the core: the core's
# configuration readers and the engine's callers (platform::JsonNode) read with the same code.
# It depends on nlohmann_json only, and installs with the core.
file(GLOB base_json_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/base/json/*.cpp)
add_library(base_json STATIC ${base_json_srcs})
add_dependencies(base_json bd_layer_check)
busduty_expose_headers(base_json base/json PRIVATE)
target_include_directories(base_json PUBLIC
  $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include/base_json>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/OrinSDK>)
target_link_libraries(base_json PUBLIC nlohmann_json::nlohmann_json)
set_target_properties(base_json PROPERTIES POSITION_INDEPENDENT_CODE ON EXPORT_NAME base_json)

file(GLOB_RECURSE orin_sdk_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sdk/core/*.cpp)
add_library(orin_sdk STATIC ${orin_sdk_srcs})
add_library(OrinSDK::orin_sdk ALIAS orin_sdk)
add_dependencies(orin_sdk bd_layer_check)
busduty_expose_headers(orin_sdk sdk/core PRIVATE)
target_include_directories(orin_sdk PUBLIC
  $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include/orin_sdk>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/OrinSDK>)
target_link_libraries(orin_sdk PUBLIC base_json nlohmann_json::nlohmann_json)
set_target_properties(orin_sdk PROPERTIES POSITION_INDEPENDENT_CODE ON EXPORT_NAME orin_sdk)

# `cmake --install build` installs the core and nothing of the game or the engine:
#   lib/liborin_sdk.a, lib/libbase_json.a        include/OrinSDK/{sdk/core,base/json}/*.h
#   lib/cmake/OrinSDK/     the package files     share/OrinSDK/                  packaged data
set(orin_sdk_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/OrinSDK)
install(TARGETS orin_sdk base_json EXPORT OrinSDKTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sdk/core/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OrinSDK/sdk/core
  FILES_MATCHING PATTERN "*.h" PATTERN "*_internal.h" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/base/json/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OrinSDK/base/json
  FILES_MATCHING PATTERN "*.h")
install(EXPORT OrinSDKTargets NAMESPACE OrinSDK:: DESTINATION ${orin_sdk_cmake_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrinSDKConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrinSDKConfig.cmake INSTALL_DESTINATION ${orin_sdk_cmake_dir} PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrinSDKConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrinSDKConfig.cmake ${CMAKE_BINARY_DIR}/OrinSDKConfigVersion.cmake
  DESTINATION ${orin_sdk_cmake_dir})
# What a game ships beside the library: the packaged fallback configurations (a studio puts its
# own in their place) and the cross-promotion prefabs, which a host on another engine reads as
# the description of the three widgets (names, sizes, anchors).
install(FILES ${CMAKE_SOURCE_DIR}/assets/resources/AdsData.json ${CMAKE_SOURCE_DIR}/assets/resources/AnalyticsData.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/OrinSDK/resources)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/prefabs/cross_promo DESTINATION ${CMAKE_INSTALL_DATADIR}/OrinSDK/prefabs)
