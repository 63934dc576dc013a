# Fuzz targets for the network parsers and the file formats, with clang's libFuzzer: fuzz/<name>_fuzz.cpp -> bin/fuzz_<name>.
# Only in a configure of its own (scripts/fuzz does it), so the normal g++ build never sees it:
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVXR_FUZZ=ON -DVXR_TESTS=OFF
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VXR_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# The parsers and what they stand on, built alone so a fuzz build compiles no other layer.
file(GLOB fuzz_net_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/net/*.cpp)
list(APPEND fuzz_net_srcs
  ${CMAKE_SOURCE_DIR}/platform/os/log.cpp
  ${CMAKE_SOURCE_DIR}/platform/os/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/os/temp_files.cpp
  ${CMAKE_SOURCE_DIR}/net/osc/osc_codec.cpp
  ${CMAKE_SOURCE_DIR}/net/link/link_beacon.cpp
  ${CMAKE_SOURCE_DIR}/net/link/link_control.cpp
  ${CMAKE_SOURCE_DIR}/net/ddp/ddp_packet.cpp
  ${CMAKE_SOURCE_DIR}/net/link/video_datagram.cpp)
set(fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_library(vxr_fuzz_net STATIC ${fuzz_net_srcs})
target_include_directories(vxr_fuzz_net PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(vxr_fuzz_net PUBLIC ${fuzz_flags})
target_link_libraries(vxr_fuzz_net PUBLIC nlohmann_json::nlohmann_json Threads::Threads)
include(${CMAKE_SOURCE_DIR}/cmake/fuzz_net_replies.cmake)

# The file formats: the sectioned config reader and the readers behind it (warp slots, regions, sequences).
set(fuzz_files_srcs core/config_file.cpp core/config_value.cpp core/atomic_file.cpp core/clip_id.cpp
  engine/sequence.cpp mapping/warp_slot_check.cpp
  mapping/region_check.cpp)
list(TRANSFORM fuzz_files_srcs PREPEND ${CMAKE_SOURCE_DIR}/)
add_library(vxr_fuzz_files STATIC ${fuzz_files_srcs})
target_link_libraries(vxr_fuzz_files PUBLIC vxr_fuzz_net)

add_custom_target(vxr_fuzz)
file(GLOB fuzz_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src ${fuzz_srcs})
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  add_executable(fuzz_${name} ${src})
  target_link_libraries(fuzz_${name} PRIVATE vxr_fuzz_files)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(vxr_fuzz fuzz_${name})
endforeach()
