# Every outside library comes from a Debian package that scripts/setup installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(VXR_PKG REQUIRED IMPORTED_TARGET
  sdl2 glesv2 egl
  libavformat libavcodec libavutil libswscale libswresample libavdevice
  libpng libturbojpeg libwebp freetype2 libcurl libcrypto)
find_package(nlohmann_json 3 REQUIRED)

# OpenCV: only the three modules the tracker stand-in needs (not the meta-package).
set(VXR_OPENCV_INCLUDE /usr/include/opencv4)
set(VXR_OPENCV_LIBS opencv_objdetect opencv_imgproc opencv_core)
