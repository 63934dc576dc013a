// vxr-calib: runs the calibration maths on camera stills taken off the wall, outside the app.
//   vxr-calib FOLDER        disc detection and grid fit over a capture run described in FOLDER/capture.txt
//   vxr-calib lines STILL   the level-line finder on one still
// Prints "key = value" lines for scripts; exits 1 when the maths refuses, 2 on bad input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_grid.h"
#include "mapping/calib/calib_lines.h"
#include "mapping/calib/calib_pattern.h"
#include "mapping/calib/calib_wall.h"
#include "platform/gfx/image_codec.h"

using namespace vxr;

namespace {

// A raw string that main prints as it stands. The defaults quoted here repeat the initial values
// in run_grid and run_lines, so change both together.
const char* USAGE = R"(usage:
  vxr-calib FOLDER
  vxr-calib lines STILL [--gravity GX,GY,GZ] [--focal PX] [--skip X,Y,X,Y,X,Y,X,Y]
  vxr-calib --help

FOLDER holds the camera stills of one automatic capture run (PNG or JPEG, told apart by content) and a
description file FOLDER/capture.txt, one entry a line, '#' starts a comment:
  out_size W H        the output size in px the pattern was laid out in (default 1920 1080)
  dark FILE           a still taken while the projector showed the all-black frame
  disc INDEX FILE     a still taken while it showed grid disc INDEX (0..8, row by row from the top left)
  want N              candidates kept per disc (default 3)
Stills are added to the detector in the order listed (the wizard takes dark, discs 0..8, dark); all must
have the size of the first. File names are relative to FOLDER.
Prints, on success (exit 0):
  h = m0 m1 ... m8          camera px -> output px, row-major, m8 = 1
  rms_out_px = R            RMS distance in output px between the mapped disc centres and the grid points
  rms_cam_px = R            the same in camera px, as the fit reports it
  used = i ...   ranks = k ...   hidden = i ...   seen = N
On refusal (exit 1) "ok = false" and "reason = ...", with h and used when the fit got that far.

lines STILL: the level-line finder on one still. --gravity is the down direction in camera axes (x right,
y down, z forward; default 0,1,0: phone upright), --focal the focal length in px (default 0.722 x the long
side), --skip the projected picture's corners TL,TR,BR,BL in camera px. Prints ok, reason, level_dir (the
shared vanishing direction of the two lines, camera axes), azimuth_deg, found, other, synthesized,
ambiguous, "line = x0 y0 x1 y1" twice, and "segment = ax ay bx by len rms" for every edge measured.
)";

// Splits the text at commas and succeeds only with exactly want finite numbers. For want 3,
// "0,1,0" passes while "0,1" and "0,,1" fail. After a failure out may hold the values read so far,
// so use it only on true.
bool parse_list(const std::string& text, std::vector<double>& out, size_t want) {
    out.clear();
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        char* end = nullptr;
        double v = std::strtod(item.c_str(), &end);
        // The three tests reject an item with no number in it, one with trailing characters such
        // as "12px", and the "inf" and "nan" that strtod accepts.
        if (end == item.c_str() || *end != '\0' || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return out.size() == want;
}

// Returns the exit code for bad input, so a caller can report and leave in one return statement.
int bad(const std::string& what) {
    std::fprintf(stderr, "vxr-calib: %s\n", what.c_str());
    return 2;
}

void print_list(const char* key, const std::vector<int>& v) {
    std::printf("%s =", key);
    for (int i : v) std::printf(" %d", i);
    std::printf("\n");
}

// Reads capture.txt entry by entry, feeding each still to one detector, and only then asks for
// candidates and fits the grid. Because of that order, out_size and want take effect wherever they
// stand in the file.
int run_grid(const std::filesystem::path& folder) {
    std::ifstream in(folder / "capture.txt");
    if (!in) return bad("cannot read " + (folder / "capture.txt").string());
    Vec2d out_size{1920, 1080};
    int want = 3;
    CalibDetect detect;
    // Maps a disc index to the frame number add_frame gave its still, -1 meaning no still was
    // listed. If a disc is listed twice, the later frame replaces the earlier one here.
    std::vector<int> disc_frame(9, -1);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        // Cutting at the first '#' also cuts a file name that contains one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream ss(line);
        std::string key;
        // Blank lines and lines holding only a comment yield no key and are skipped, though they
        // still count in line_no.
        if (!(ss >> key)) continue;
        std::string where = "capture.txt line " + std::to_string(line_no);
        if (key == "out_size") {
            if (!(ss >> out_size.x >> out_size.y) || !(out_size.x > 0) || !(out_size.y > 0))
                return bad(where + ": out_size needs two sizes above 0");
        } else if (key == "want") {
            if (!(ss >> want) || want < 1 || want > CalibDetect::MAX_CANDIDATES) return bad(where + ": want 1..10");
        } else if (key == "dark" || key == "disc") {
            // Stays -1 for a dark entry, so that still joins the detector but is not recorded as a
            // disc's frame.
            int index = -1;
            if (key == "disc" && (!(ss >> index) || index < 0 || index > 8)) return bad(where + ": disc index 0..8");
            std::string file;
            if (!(ss >> file)) return bad(where + ": no file named");
            Image img = load_image_file((folder / file).string());
            if (img.empty()) return bad(where + ": cannot decode " + file);
            int at = detect.add_frame(img);
            if (at < 0) return bad(where + ": " + file + " differs in size from the first still");
            if (index >= 0) disc_frame[index] = at;
        } else {
            return bad(where + ": unknown entry '" + key + "'");
        }
    }
    // One candidate list per disc, at the disc's own index. Element 0 of each is read below
    // without a check, so no list may be empty.
    calib::CandidateLists lists(9);
    for (int i = 0; i < 9; ++i) {
        if (disc_frame[i] < 0) {
            // A disc without a still gets a single failed candidate, which keeps the list
            // non-empty and gives the printout a reason.
            DiscCandidate none;
            none.reason = CalibDetect::NOT_SEEN;
            lists[i] = {none};
        } else {
            lists[i] = detect.candidates(disc_frame[i], want);
        }
        std::printf("disc %d = %s", i, lists[i][0].ok ? "ok" : lists[i][0].reason.c_str());
        if (lists[i][0].ok) std::printf(" %.3f %.3f area %d", lists[i][0].pos.x, lists[i][0].pos.y, lists[i][0].area);
        std::printf("\n");
    }
    GridFit fit = calib::fit_grid(lists, out_size);
    std::printf("ok = %s\n", fit.ok ? "true" : "false");
    if (!fit.ok) std::printf("reason = %s\n", fit.reason.c_str());
    std::printf("seen = %d\n", fit.seen);
    // The homography can be present even when the fit was refused, so this tests fit.h and not
    // fit.ok.
    if (fit.h) {
        std::printf("h =");
        // 17 significant digits let a script read back exactly the same double.
        for (double v : fit.h->m) std::printf(" %.17g", v);
        std::printf("\n");
        std::vector<Vec2d> grid = CalibPattern::grid_points(out_size);
        double ss = 0.0;
        for (size_t u = 0; u < fit.used.size(); ++u) {
            // used and ranks run in parallel: used[u] is the disc, ranks[u] the candidate the fit
            // chose from that disc's list. With used 4 and rank 1, the second candidate of disc 4
            // is mapped and compared with grid point 4.
            Vec2d d = fit.h->apply(lists[fit.used[u]][fit.ranks[u]].pos) - grid[fit.used[u]];
            ss += dot(d, d);
        }
        // Root of the mean squared distance: two discs off by (3, 4) and (0, 0) give sqrt(25 / 2)
        // = 3.5355. The floor of 1 avoids dividing by zero when no disc was used.
        std::printf("rms_out_px = %.4f\n", std::sqrt(ss / std::max<size_t>(fit.used.size(), 1)));
        std::printf("rms_cam_px = %.4f\n", fit.rms);
        print_list("used", fit.used);
        print_list("ranks", fit.ranks);
        print_list("hidden", fit.hidden);
    }
    return fit.ok ? 0 : 1;
}

// Parses every option before decoding the still, then prints the finder's result followed by the
// edges measured with the same focal length, centre and skip area.
int run_lines(int argc, char** argv) {
    if (argc < 3) return bad("lines needs a still");
    Vec3d gravity{0, 1, 0};
    // Zero marks a missing --focal, since the option itself accepts only values above 0.
    double focal = 0.0;
    std::vector<Vec2d> skip;
    for (int i = 3; i < argc; ++i) {
        std::string opt = argv[i];
        std::vector<double> v;
        // Each option takes one value, so this check must come before the ++i below reads the next
        // argument.
        if (i + 1 >= argc) return bad(opt + " needs a value");
        std::string val = argv[++i];
        // A known option with a malformed value fails its own condition, matches none of the
        // others and ends in the bad option branch.
        if (opt == "--gravity" && parse_list(val, v, 3)) {
            gravity = {v[0], v[1], v[2]};
        } else if (opt == "--focal" && parse_list(val, v, 1) && v[0] > 0) {
            focal = v[0];
        } else if (opt == "--skip" && parse_list(val, v, 8)) {
            // Pairs the eight numbers into four corners, keeping the order given: numbers 0 and 1
            // make the first corner, 6 and 7 the last.
            for (int k = 0; k < 4; ++k) skip.push_back({v[2 * k], v[2 * k + 1]});
        } else {
            return bad("bad option " + opt + " " + val);
        }
    }
    Image img = load_image_file(argv[2]);
    if (img.empty()) return bad(std::string("cannot decode ") + argv[2]);
    Vec2d size{static_cast<double>(img.width), static_cast<double>(img.height)};
    // Replaces the option's value with the resolved one, so the finder, the printed focal_px and
    // the rays below share one focal length.
    focal = CalibWall::focal_for(size, focal);
    Vec2d centre = size / 2.0;
    LevelLines r = CalibLines::find(img, gravity, focal, centre, skip);
    std::printf("ok = %s\n", r.ok ? "true" : "false");
    if (!r.ok) std::printf("reason = %s\n", r.reason.c_str());
    std::printf("focal_px = %.3f\n", focal);
    // Four points are two lines, as end point pairs 0-1 and 2-3. With any other count no direction
    // is printed.
    if (r.level.size() == 4) {
        // Turns a pixel into a camera ray at depth 1. With centre (960, 540) and focal 1000, pixel
        // (1460, 540) becomes (0.5, 0, 1).
        auto ray = [&](Vec2d p) { return Vec3d{(p.x - centre.x) / focal, (p.y - centre.y) / focal, 1.0}; };
        // The inner cross products are the normals of the planes through the camera and each line;
        // crossing those gives the direction both planes share. Image lines at ray heights -0.1
        // and 0.1, both running left to right, have normals along (0, 1, 0.1) and (0, 1, -0.1),
        // which gives (-1, 0, 0).
        Vec3d d = normalized(cross(cross(ray(r.level[0]), ray(r.level[1])), cross(ray(r.level[2]), ray(r.level[3]))));
        // The sign depends on the order of lines and end points, so it is turned to point right;
        // the example above becomes (1, 0, 0).
        if (d.x < 0) d = -d;
        std::printf("level_dir = %.6f %.6f %.6f\n", d.x, d.y, d.z);
        for (int i = 0; i < 4; i += 2)
            std::printf("line = %.3f %.3f %.3f %.3f\n", r.level[i].x, r.level[i].y, r.level[i + 1].x, r.level[i + 1].y);
    }
    std::printf("azimuth_deg = %.3f\nfound = %d\nother = %d\nsynthesized = %s\nambiguous = %s\n", r.azimuth, r.found,
                r.other, r.synthesized ? "true" : "false", r.ambiguous ? "true" : "false");
    // A gravity vector shorter than 0.5 is not normalised and no segments are listed. Otherwise
    // they are printed even after a refusal, which shows what the finder had to work with.
    if (length(gravity) >= 0.5)
        for (const EdgeSegment& s : CalibLines::_segments(CalibDetect::_luma(img), focal, centre, normalized(gravity), skip))
            std::printf("segment = %.3f %.3f %.3f %.3f %.2f %.4f\n", s.a.x, s.a.y, s.b.x, s.b.y, s.len, s.rms);
    return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first because argv[1] may be read as a string only when an argument
    // exists. Help that was asked for goes to stdout with exit 0; a call without arguments gets
    // the same text on stderr with exit 2.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs(USAGE, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // The word is matched before folders are considered, so a folder named lines has to be given
    // as ./lines.
    if (std::string(argv[1]) == "lines") return run_lines(argc, argv);
    if (argc != 2) return bad("one folder expected; see --help");
    return run_grid(argv[1]);
}
