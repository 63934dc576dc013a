# Benchmarks: every bench/<name>/<stem>.cpp is a program build/bin/bench_<name>_<stem> with its own main().
# bench/run NAME runs bench/NAME/run when that script exists, else every bench_NAME_* program.
find_package(benchmark REQUIRED)
# liblo is a reference for the OSC benchmarks only; nothing else links it.
pkg_check_modules(VXR_LIBLO REQUIRED IMPORTED_TARGET liblo)
file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*/*.cpp)
foreach(src ${bench_srcs})
  get_filename_component(stem ${src} NAME_WE)
  get_filename_component(dir ${src} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  add_executable(bench_${name}_${stem} ${src})
  # SDL: the GL benchmarks open their window themselves (bench/support/gl_bench.h).
  target_link_libraries(bench_${name}_${stem} PRIVATE app_lib benchmark::benchmark PkgConfig::VXR_SDL2)
  if(name STREQUAL "net" AND stem STREQUAL "jpeg")
    target_link_libraries(bench_${name}_${stem} PRIVATE PkgConfig::VXR_TURBOJPEG)
  endif()
  if(name STREQUAL "net" AND stem MATCHES "^osc")
    target_link_libraries(bench_${name}_${stem} PRIVATE PkgConfig::VXR_LIBLO)
  endif()
  # The calibration benchmark compares against OpenCV's homography fit, which the product never links.
  # Its wall scene (tests/mapping/support/calib_scene.h) encodes with libturbojpeg.
  if(name STREQUAL "wizard")
    target_link_libraries(bench_${name}_${stem} PRIVATE vxr_opencv opencv_calib3d)
  endif()
  if(name STREQUAL "calib")
    target_link_libraries(bench_${name}_${stem} PRIVATE vxr_opencv opencv_calib3d PkgConfig::VXR_TURBOJPEG)
  endif()
endforeach()
