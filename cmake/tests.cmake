# Tests: tests/<layer>/**/<name>_test.cpp. The suffix picks the ctest label:
#   *_gl_test.cpp -> gl, *_net_test.cpp -> net, *_e2e_test.cpp -> e2e, any other *_test.cpp -> unit.
# One executable per layer and label; every gtest case becomes its own ctest test. The e2e tests run the
# app against real time (a window, sound through the disk driver), so they run alone, never beside others.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE support_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER support_srcs EXCLUDE REGEX "/test_main\\.cpp$")
# main() sets the test environment itself (ctest's ENVIRONMENT property does not survive test discovery).
add_library(vxr_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
target_link_libraries(vxr_test_main PUBLIC GTest::gtest)
add_library(vxr_test_support STATIC ${support_srcs} ${CMAKE_BINARY_DIR}/stub/app_lib_stub.cpp)
target_link_libraries(vxr_test_support PUBLIC app_lib GTest::gtest GTest::gmock)
target_compile_definitions(vxr_test_support PUBLIC VXR_BIN_DIR="${CMAKE_BINARY_DIR}/bin")

# Outside libraries a layer's tests call themselves (the layers link theirs PRIVATE, which carries no headers).
set(test_libs_platform PkgConfig::VXR_SDL2 PkgConfig::VXR_WEBP)
set(test_libs_native vxr_opencv)
set(test_libs_mapping PkgConfig::VXR_TURBOJPEG)

foreach(layer platform core native engine analysis ui net mapping controller app)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*_test.cpp)
  foreach(label unit gl net e2e)
    set(files ${all})
    if(label STREQUAL "unit")
      list(FILTER files EXCLUDE REGEX "_(gl|net|e2e)_test\\.cpp$")
    else()
      list(FILTER files INCLUDE REGEX "_${label}_test\\.cpp$")
    endif()
    if(files)
      set(exe test_${layer}_${label})
      add_executable(${exe} ${files})
      target_link_libraries(${exe} PRIVATE vxr_test_support vxr_test_main ${test_libs_${layer}})
      set(serial FALSE)
      if(label STREQUAL "e2e")
        set(serial TRUE)
      endif()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${layer}." PROPERTIES LABELS ${label} TIMEOUT 300 RUN_SERIAL ${serial})
    endif()
  endforeach()
endforeach()
