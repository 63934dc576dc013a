# Benchmarks: every bench/<name>/<stem>.cpp is a program build/bin/bench_<name>_<stem> with its own main().
# bench/run NAME runs bench/NAME/run when that script exists, else every bench_NAME_* program.
find_package(benchmark REQUIRED)
file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*/*.cpp)
foreach(src ${bench_srcs})
  get_filename_component(stem ${src} NAME_WE)
  get_filename_component(dir ${src} DIRECTORY)
  get_filename_component(name ${dir} NAME)
  add_executable(bench_${name}_${stem} ${src})
  target_link_libraries(bench_${name}_${stem} PRIVATE app_lib benchmark::benchmark)
  # The calibration benchmark compares against OpenCV's homography fit, which the product never links.
  if(name STREQUAL "calib")
    target_link_libraries(bench_${name}_${stem} PRIVATE opencv_calib3d)
  endif()
endforeach()
