# Every outside library comes from a Debian package that scripts/setup installs.
# One imported target per library, PkgConfig::VXR_<NAME>, so that each layer links only what it uses
# (the layer declarations in the top CMakeLists.txt say which, and whether a public header exposes it).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
foreach(pair SDL2:sdl2 GLESV2:glesv2 EGL:egl
             AVFORMAT:libavformat AVCODEC:libavcodec AVUTIL:libavutil SWSCALE:libswscale
             SWRESAMPLE:libswresample AVDEVICE:libavdevice
             PNG:libpng TURBOJPEG:libturbojpeg WEBP:libwebp FREETYPE:freetype2
             CURL:libcurl CRYPTO:libcrypto X11:x11 XRANDR:xrandr)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 var)
  list(GET pair 1 module)
  pkg_check_modules(VXR_${var} REQUIRED IMPORTED_TARGET ${module})
endforeach()
# libswresample: no layer calls it yet; libcurl and libcrypto are the net layer's (the clip sources); X11 and
# XRandR tell the presentation display which monitors are lit (SDL keeps a monitor switched off in its list).
find_package(nlohmann_json 3 REQUIRED)

# OpenCV: only the three modules the tracker stand-in needs (not the meta-package).
add_library(vxr_opencv INTERFACE)
target_include_directories(vxr_opencv SYSTEM INTERFACE /usr/include/opencv4)
target_link_libraries(vxr_opencv INTERFACE opencv_objdetect opencv_imgproc opencv_core)
