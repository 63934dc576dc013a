# The clip sources' and the link's further parsers for the fuzz build (included by fuzz.cmake): the clip
# server's and the drive's JSON replies, the sign-in's redirect query, URL hosts and percent-decoding,
# the H.264 stream guard, and the image decoder, with the outside libraries they call.
target_sources(vxr_fuzz_net PRIVATE
  ${CMAKE_SOURCE_DIR}/net/clips/clip_reply.cpp
  ${CMAKE_SOURCE_DIR}/net/drive/drive_replies.cpp
  ${CMAKE_SOURCE_DIR}/net/drive/redirect_query.cpp
  ${CMAKE_SOURCE_DIR}/net/http/http_client.cpp
  ${CMAKE_SOURCE_DIR}/net/link/h264_stream_guard.cpp
  ${CMAKE_SOURCE_DIR}/platform/gfx/image_codec.cpp)
target_link_libraries(vxr_fuzz_net PUBLIC PkgConfig::VXR_CURL PkgConfig::VXR_PNG PkgConfig::VXR_TURBOJPEG
                      PkgConfig::VXR_WEBP)
