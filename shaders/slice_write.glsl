// Slit-scan atlas writer, drawn once a frame into one of the effect stage's two atlas targets.
// The atlas is a picture of the stage's size cut into `bands` strips along `axis` (0: strips stacked top
// to bottom, 1: side by side left to right). Each frame one strip takes the input's own strip; every other
// strip is copied from the atlas written the frame before (`prev_atlas`), so each strip shows the input as
// it was when that strip was last written. Band b is the strip at position bands - 1 - b: as the band
// index advances, the fresh strip moves up (or left) one place a frame, and below (right of) it each strip
// is one frame older, wrapping round, the farthest bands - 1 frames back.
// A slit-scan effect therefore shows the atlas as it is: texture(slices, UV).
// `prime`: the atlas holds nothing usable yet (just enabled, resized, band count or axis changed), so the
// whole picture is taken from the input.
uniform sampler2D prev_atlas;
uniform int band_index = 0;
uniform int bands = 32;
uniform int axis = 0;
uniform bool prime = true;

void main() {
    int n = max(bands, 1);
    float t = axis == 0 ? UV.y : UV.x;
    int strip = clamp(int(floor(t * float(n))), 0, n - 1);
    int fresh = n - 1 - clamp(band_index, 0, n - 1);
    if (prime || strip == fresh) {
        COLOR = texture(TEXTURE, UV);
    } else {
        COLOR = texture(prev_atlas, UV);
    }
}
