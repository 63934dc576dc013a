// vxr: builds the runtime, then the show on it, and runs the frame loop until asked to close.
#include "app/runtime.h"
#include "app/test_picture.h"

int main() {
    auto runtime = vxr::Runtime::open("VXR");
    if (!runtime) return 1;
    auto* picture = runtime->tree().root().make_child<vxr::TestPicture>(runtime->gfx(), vxr::Runtime::OUTPUT_W,
                                                                        vxr::Runtime::OUTPUT_H);
    runtime->set_preview(picture->texture());
    return runtime->run();
}
