// The help cards and the welcome tour. Keys are the on-screen captions as the help registry builds them
// (section title, "/", row caption, each part trimmed and upper-cased); a value row's key stops at its colon
// so the live value after it still finds the card. Bodies name other controls by their captions.
#include "ui/help_text.h"

namespace vxr {

// The second string is the heading shown and may differ from the key: "NAV/WRP" is headed "WRP —
// WARP". Renaming a control on screen means changing its key here, including a closing "…" or
// colon: a row reading "B SOURCE: PEER" is found under "LANE B/B SOURCE:". The section part keeps
// equal captions apart, as in "FX CHROMA/AMOUNT" and "FX RGB SHIFT/AMOUNT"; a key without a slash
// is a section's own card. CARD_COUNT must match the list: too many entries fail to compile, while
// too few compile and leave default entries at the end. Ranges and captions quoted in the bodies
// are plain text and have to be updated by hand.
const std::array<HelpCardEntry, HelpText::CARD_COUNT> HelpText::CARDS = {{
    // Navigation bar: one card per cell, no section card.
    {"NAV/PREV", "PREV",
     "Plays lane A's previous clip. The status bar shows its number and file name."},
    {"NAV/NEXT", "NEXT",
     "Plays lane A's next clip. The status bar shows its number and file name."},
    {"NAV/MODE", "MODE",
     "Opens or closes the MODE panel: clip switching, lane B, audio input, mod matrix, tracking, beat "
     "flip, help. The cell shows the switching mode."},
    {"NAV/FX", "FX",
     "Opens or closes the effects panel: choose one of sixteen effects and set its parameters. The cell "
     "shows the effect."},
    {"NAV/SRC", "SRC",
     "Switches the deck between VIDEO, the lanes' clips, and CAMERA. While it shows the camera, clips are "
     "not switched automatically."},
    {"NAV/TAP", "TAP",
     "Tap with the music to set the tempo; each tap also sends the beat to linked phones. The dot flashes "
     "on sound onsets. Tap BPM to type or detect the tempo."},
    {"NAV/WRP", "WRP — WARP",
     "Opens the warp editor: move the corners, or a mesh, until the picture fits the wall, and keep the "
     "fit in one of six slots; slot 1 loads at start. The cell shows the slot."},
    {"NAV/MSK", "MSK — MASKS",
     "Opens the region editor: draw masks over the objects in front of the projector, each with a clip and "
     "effect of its own. The cell shows POLYGON or the number of masks."},
    {"NAV/LIB", "LIB — LIBRARY",
     "Opens or closes the library panel: the clip grid, clips folder and imports, the outputs, the video "
     "link and the mask image."},
    {"NAV/PERF", "PERF — PERFORM",
     "Performance mode: the interface hides, leaving the picture and, in DUAL display, a strip of saved "
     "arrangements, the crossfader and layer faders. Press Esc or the mouse's back button to restore it."},
    {"NAV/REC", "REC — RECORD",
     "Records the output picture, with sound when REC AUDIO is on; tap again to stop. The cell shows the "
     "minutes of space left, or the take's clock in red."},

    // SWITCH MODE
    {"SWITCH MODE", "SWITCH MODE",
     "How deck A changes clips by itself: MANUAL leaves it to you, SEQUENTIAL cuts on the beat, RANDOM at "
     "a set rate, LFO sweeps up and down the live clips."},
    {"SWITCH MODE/MANUAL", "MANUAL",
     "Clips change only when you change them: clip grid, PREV and NEXT, sequencer strip. Sound never cuts "
     "in this mode."},
    {"SWITCH MODE/SEQUENTIAL", "SEQUENTIAL",
     "Cuts to the next live clip on every beat. With lane A's sequence on AUTO, the sequencer steps through "
     "its slots instead."},
    {"SWITCH MODE/RANDOM", "RANDOM",
     "Cuts to a random live clip, other than the one playing, at the rate set by RANDOM RATE."},
    {"SWITCH MODE/LFO", "LFO",
     "Sweeps up through the live clips and back down again, holding each for LFO SEC/CLIP. The two end clips "
     "come once a sweep, the others twice."},

    // MODE SETTINGS
    {"MODE SETTINGS", "MODE SETTINGS",
     "The rates of RANDOM and LFO, and clip cuts driven by sound. The two rates reset at every start."},
    {"MODE SETTINGS/LFO SEC/CLIP", "LFO SEC/CLIP",
     "Seconds each clip holds in LFO mode. Below 0.25 s some clips of the sweep are skipped. It is 0.5 s "
     "at every start."},
    {"MODE SETTINGS/RANDOM RATE", "RANDOM RATE",
     "Seconds between cuts in RANDOM mode; at 0 it cuts as fast as the next clip gets ready. It is 1.0 s "
     "at every start."},
    {"MODE SETTINGS/AUDIO-SWITCH ON", "AUDIO-SWITCH",
     "Cuts to the next clip on sound onsets, at most every 0.2 s, in every mode but MANUAL. Turning it on "
     "asks for the microphone. ADVANCE ON chooses the sound."},
    {"MODE SETTINGS/ADVANCE ON", "ADVANCE ON",
     "Which sounds cut while AUDIO-SWITCH ON is on: ONSET any onset, KICK low-band hits, HATS high-band hits. "
     "Tap to cycle."},

    // LANE B
    {"LANE B", "LANE B",
     "A second lane mixed over lane A by the crossfader, with a sequence of its own. It shows its own "
     "clips, a linked phone's picture or the desktop visual tool's feed."},
    {"LANE B/ARM LANE B", "ARM LANE B",
     "Arms lane B: its clips start and the crossfader mixes them over lane A. Disarming returns the output "
     "to lane A and keeps lane B's clips and sequence."},
    {"LANE B/B SOURCE:", "B SOURCE",
     "What lane B shows: CLIPS of its own, PEER for a linked phone's picture or TD for the desktop visual "
     "tool's feed. PEER and TD need VIDEO LINK on."},
    {"LANE B/CROSSFADE", "CROSSFADE",
     "How much of lane B shows over lane A: 0 is lane A only, 1 lane B only. Moving it by hand sets XFADE MODE "
     "back to MANUAL."},
    {"LANE B/XFADE MODE:", "XFADE MODE",
     "How the crossfader moves: MANUAL by hand, BEAT flips lanes every few beats, AUDIO on sound onsets, "
     "LFO sweeps with the bars. The automatic modes need lane B armed."},
    {"LANE B/BEAT EVERY:", "BEAT EVERY",
     "In BEAT mode the crossfader flips to the other lane every 1, 2, 4 or 8 beats. Tap to cycle; the count "
     "starts again."},
    {"LANE B/LFO PERIOD:", "LFO PERIOD",
     "In LFO mode, the bars of one sweep from lane A to lane B and back: 1, 2, 4 or 8. Tap to cycle."},
    {"LANE B/SWITCH:", "SWITCH",
     "How a flip in BEAT or AUDIO mode moves: CUT jumps at once, or it glides over 1, 2 or 4 beats. Tap to "
     "cycle."},
    {"LANE B/B PATTERN AUTO", "B PATTERN AUTO",
     "Steps lane B through its sequence on the beat while it shows clips. An empty sequence is first "
     "filled from lane A's, or with the first four clips."},
    {"LANE B/B BAR OFFSET", "B BAR OFFSET",
     "Beats lane B waits after B PATTERN AUTO is switched on before it counts, so its changes fall between "
     "lane A's. 0 to 8 beats."},

    // AUDIO INPUT
    {"AUDIO INPUT", "AUDIO INPUT",
     "The microphone and how it is heard. Its sound drives audio switching, the crossfader, beat flip, "
     "audio speed and the mod matrix."},
    {"AUDIO INPUT/MIC:", "MIC",
     "Shows whether the microphone is on; tap to ask for it. If it was refused, check the system's "
     "sound input."},
    {"AUDIO INPUT/INPUT LEVEL", "INPUT LEVEL",
     "The input level after gain, with its peak, a mark at the noise floor and a flash on each onset."},
    {"AUDIO INPUT/INPUT GAIN", "INPUT GAIN",
     "Amplifies the microphone before the sound is analysed, 1x to 24x. Raise it in a quiet room, lower it in "
     "a loud one."},
    {"AUDIO INPUT/NOISE FLOOR", "NOISE FLOOR",
     "The least level that counts as an onset. Set it above the room's noise so only the music triggers; "
     "LEARN FLOOR measures it."},
    {"AUDIO INPUT/LEARN FLOOR", "LEARN FLOOR",
     "Listens to the room for 12 s with the music off and sets NOISE FLOOR to about twice the room's "
     "level. Tap again to cancel. A room too loud is refused."},
    {"AUDIO INPUT/ONSET SENS", "ONSET SENS",
     "How far the sound must jump above its recent level to count as an onset, 1.05x to 3x. Lower values give "
     "more onsets."},

    // MOD MATRIX
    {"MOD MATRIX", "MOD MATRIX",
     "Routes the sound, the beat and the tracker onto effect intensity, two effect parameters (FX A, FX B) "
     "and lane A's speed, through four slots."},
    {"MOD MATRIX/INTENSITY OUT", "INTENSITY OUT",
     "The intensity the effect gets now, from the sound or the matrix. While you drag the FX fader at the "
     "right edge, its value instead."},
    {"MOD MATRIX/SOURCES", "SOURCES",
     "Live bars of five sound values: LOW, MID and HIGH bands, HIT and BRIGHT. Each bar fills as its value "
     "rises."},
    {"MOD MATRIX/MATRIX ON", "MATRIX ON",
     "Lets the matrix drive its targets. Off, intensity follows the sound's level by a fixed formula. On, "
     "it asks for the microphone when a slot uses the sound."},
    {"MOD MATRIX/AMOUNT", "AMOUNT",
     "Master amount: scales every slot's contribution, 0 to 1."},
    {"MOD MATRIX/BASE", "BASE",
     "The intensity the slots start from; INTENSITY slots add to it, and the sum stays between 0 and 2."},
    {"MOD MATRIX/RECIPES", "RECIPES",
     "Fills the slots with a ready routing: PUMP, SHIMMER, BREATHE or HITS switch the matrix on, CLEAR "
     "empties the slots and switches it off."},
    {"MOD MATRIX/SLOT", "SLOT — SOURCE",
     "The slot's source: sound (LEVEL, PULSE, LOW, MID, HIGH, HIT, BRIGHT), beat (BEAT, STEP), tracker "
     "(TRACK, HAND) or crowd values; — is off. Tap to cycle."},
    {"MOD MATRIX/→", "SLOT — TARGET",
     "Where the slot acts: INTENSITY, FX A, FX B or SPEED. FX A and FX B name the current effect's "
     "parameter. Tap to cycle."},
    {"MOD MATRIX/DEPTH", "DEPTH",
     "How strongly the slot acts, 0 to 2. At 1 a full source lifts an effect parameter by half its range, at "
     "2 by its whole range."},
    {"MOD MATRIX/INVERT (DUCK)", "INVERT (DUCK)",
     "Turns the source upside down, so the target drops as the source rises: ducking."},
    {"MOD MATRIX/CURVE", "CURVE",
     "Shapes the source: LIN as it is, SQR stresses the peaks, SQRT lifts quiet values. Tap to cycle."},

    // BEAT FLIP
    {"BEAT FLIP", "BEAT FLIP",
     "On a trigger, one half of the picture is copied over the other: mirrored, turned by 180° or "
     "repeated. It acts on the effect's picture, inside the warp."},
    {"BEAT FLIP/FLIP ON", "FLIP ON",
     "Switches beat flip on or off. Off, the picture is whole again at once; on again, it starts afresh."},
    {"BEAT FLIP/SUBDIVISION", "SUBDIVISION",
     "Fires on every 1st, 2nd, 4th or 8th trigger. Changing it starts the count again."},
    {"BEAT FLIP/MODE", "MODE",
     "MOMENTARY shows the flip for a sixteenth note; ALTERNATING holds it until the next counted trigger turns "
     "it off."},
    {"BEAT FLIP/SOURCE", "SOURCE",
     "Which half is copied: LEFT, RIGHT, or ALT to take turns. On the vertical axis the halves are top and "
     "bottom."},
    {"BEAT FLIP/TREATMENT", "TREATMENT",
     "How the copy is drawn: MIRROR reflects it, FLIP turns it by 180°, REPEAT tiles it, ALT takes turns "
     "between mirror and flip."},
    {"BEAT FLIP/AUTO-CHANGE", "AUTO-CHANGE",
     "Every 2, 4 or 8 bars changes the treatment by itself, and more when …ADVANCING says so. OFF keeps your "
     "choice."},
    {"BEAT FLIP/…ADVANCING", "…ADVANCING",
     "What AUTO-CHANGE moves: TREAT the treatment only, T+AXIS also the axis, T+SRC also the source half, ALL "
     "all three."},
    {"BEAT FLIP/AXIS", "AXIS",
     "Tap to switch the axis: HORIZ copies between the left and right halves, VERT between top and bottom."},
    {"BEAT FLIP/TRIGGER", "TRIGGER",
     "What fires the flip: ONSET any sound onset, GRID the beat of the tempo, KICK low hits, HATS high hits. "
     "Tap to cycle."},

    // AUDIO SPEED
    {"AUDIO SPEED", "AUDIO SPEED",
     "Lets the sound drive lane A's playback speed: the louder, the faster."},
    {"AUDIO SPEED/AUDIO SPEED ON", "AUDIO SPEED ON",
     "Lane A's clip plays faster as the sound gets louder, up to MAX SPEED. Turning it on asks for the "
     "microphone. A SPEED slot of an active mod matrix takes over."},
    {"AUDIO SPEED/MAX SPEED", "MAX SPEED",
     "The fastest playback the sound may drive, 1x to 10x. It also scales SPEED slots of the mod matrix."},

    // TRACKING
    {"TRACKING", "TRACKING",
     "The camera tracker: a head and hands, or a crowd of up to eight people. It feeds the mod matrix, the "
     "CROWD and HUD effects, trigger lanes and OSC."},
    {"TRACKING/HEAD X·Y·Z", "HEAD X·Y·Z",
     "Live tracker values: head x, y and depth, or in CROWD mode the count, centre and spread. OFF while "
     "tracking is off."},
    {"TRACKING/TRACKING:", "TRACKING ON/OFF",
     "Starts or stops the camera tracker. A refusal, such as a missing camera permission, shows in the "
     "status line."},
    {"TRACKING/MODE:", "MODE",
     "LANDMARK follows one head, and hands with HANDS on; CROWD follows up to eight people. A running "
     "tracker restarts."},
    {"TRACKING/LENS:", "LENS",
     "Which camera the tracker uses, REAR or FRONT. Tap to switch; a running tracker restarts on the other "
     "lens."},
    {"TRACKING/RANGE (ZOOM)", "RANGE (ZOOM)",
     "Camera zoom for tracking, 1x to 6x, to reach people further away. Applied at once while tracking runs."},
    {"TRACKING/AE LOCK:", "AE LOCK",
     "Locks the camera's exposure and white balance so the tracker sees steady light. Some cameras refuse it."},
    {"TRACKING/EXPOSURE", "EXPOSURE",
     "Camera exposure for tracking, -12 to +12. Applied at once while tracking runs."},
    {"TRACKING/CROWD SLOTS:", "CROWD SLOTS",
     "How many people CROWD mode follows: 2, 4, 6 or 8. Changing it resets who is in which slot."},
    {"TRACKING/PER-SLOT OSC:", "PER-SLOT OSC",
     "Also sends four OSC values for each crowd slot. The status line says how many addresses that is."},
    {"TRACKING/FILTER CUTOFF", "FILTER CUTOFF",
     "Smoothing of the tracked positions: a lower cutoff steadies slow movement more, but lags behind."},
    {"TRACKING/FILTER BETA", "FILTER BETA",
     "How readily the smoothing lets fast moves through: higher lags less but jitters more."},
    {"TRACKING/REBASELINE DEPTH", "REBASELINE DEPTH",
     "Takes the head's present distance as the new zero of depth."},
    {"TRACKING/OSC OUT:", "OSC OUT",
     "Sends the app's state and the tracker's values as OSC to the targets named in the settings file."},
    {"TRACKING/OSC TARGETS", "OSC TARGETS",
     "Where OSC OUT sends and how often, as set in the settings file. NO TARGETS means nothing goes out."},
    {"TRACKING/TRIGGER LANES", "TRIGGER LANES",
     "Lanes set in the settings file: each fires when a tracker value crosses its thresholds. A star marks "
     "a lane on at the last refresh."},
    {"TRACKING/TRACKER VIEW:", "TRACKER VIEW",
     "Shows or hides the tracker's camera picture with what it finds drawn over it, to check the framing."},
    {"TRACKING/HANDS", "HANDS",
     "Tracks hands as well; the HAND source of the mod matrix reads the hand's height. A running tracker "
     "restarts."},

    // SOURCES & LIBRARY
    {"SOURCES & LIBRARY", "SOURCES & LIBRARY",
     "Where clips come from: the clip grid, the clips folder, imports and demo clips, your recordings, the "
     "clip server and the cloud drive."},
    {"SOURCES & LIBRARY/CLIP GRID…", "CLIP GRID",
     "Shows or hides the clip grid: play, curate and reorder clips, and build sequences on the strip below "
     "it."},
    {"SOURCES & LIBRARY/CLIPS FOLDER:", "CLIPS FOLDER",
     "The folder the clips are read from, with the folders directly inside it. Tap to pick another with "
     "the system's folder picker."},
    {"SOURCES & LIBRARY/IMPORT CLIPS", "IMPORT CLIPS",
     "Copies video files into the clips folder, chosen in the system's document picker."},
    {"SOURCES & LIBRARY/IMPORT PACK", "IMPORT PACK",
     "Unpacks a clip pack (.zip) into the clips folder, with progress; CANCEL keeps the clips unpacked so "
     "far."},
    {"SOURCES & LIBRARY/LOAD DEMO CLIPS", "LOAD DEMO CLIPS",
     "Copies the eight demo clips into the clips folder; those already there are skipped."},
    {"SOURCES & LIBRARY/GET MORE CLIPS…", "GET MORE CLIPS",
     "Opens the page of more free clips in the browser."},
    {"SOURCES & LIBRARY/LOCAL FILES…", "LOCAL FILES",
     "Shows or hides the local files screen, to copy videos from the device's own folders into the clips "
     "folder."},
    {"SOURCES & LIBRARY/RECORDINGS…", "RECORDINGS",
     "Shows or hides your recordings: tap one to open it in a player, or share it."},
    {"SOURCES & LIBRARY/CLIP SERVER…", "CLIP SERVER",
     "Shows or hides the clip server screen: browse a clip server on the local network and load its clips."},
    {"SOURCES & LIBRARY/GOOGLE DRIVE…", "GOOGLE DRIVE",
     "Shows or hides the cloud drive screen: sign in, browse your folders and tap a video to download it into "
     "the clips folder."},
    {"SOURCES & LIBRARY/RESCAN CLIPS FOLDER", "RESCAN",
     "Reads the clips folder again, to pick up files added or removed outside the app."},

    // OUTPUT
    {"OUTPUT", "OUTPUT",
     "Where the picture goes: the second display and the phone's preview, the idle screen, the LED panel and "
     "recording."},
    {"OUTPUT/DISPLAY:", "DISPLAY",
     "What the second display shows: DUAL·TEX the output picture, DUAL·PLAYER the current clip on the "
     "display's own player, MIRROR the phone's screen."},
    {"OUTPUT/MIRROR FILL:", "MIRROR FILL",
     "How the phone's preview fills the screen in MIRROR: FIT whole with bars, COVER filled with the edges "
     "cropped."},
    {"OUTPUT/FLIP UI 180", "FLIP UI 180",
     "Turns the interface upside down, for a phone mounted the other way round."},
    {"OUTPUT/IDLE SCREEN", "IDLE SCREEN",
     "While no clip is loaded, the second display plays a looping ident clip instead of a black picture."},
    {"OUTPUT/LED PANEL", "LED PANEL",
     "Sends a 64×64 picture to the LED panel at PANEL IP over the network (DDP)."},
    {"OUTPUT/PANEL IP:", "PANEL IP",
     "The LED panel's network address. Tap to type it; it must match the address set in the panel's "
     "firmware."},
    {"OUTPUT/LED FIT:", "LED FIT",
     "How the picture fits the square panel: SQUASH ignores the aspect, CROP cuts the sides, LETTERBOX "
     "adds bars top and bottom."},
    {"OUTPUT/LED SOURCE:", "LED SOURCE",
     "What the LED panel shows: DECK, the output picture, or LIFE, a 64×64 pattern of cells that lives on its "
     "own."},
    {"OUTPUT/LIFE RATE:", "LIFE RATE",
     "How fast LIFE steps: FREE at its own pace, or 1, 2, 4 or 8 generations per beat. Tap to cycle."},
    {"OUTPUT/LIFE RULE:", "LIFE RULE",
     "Shows LIFE's rule; tap to move on to the next rule."},
    {"OUTPUT/LED SEND RATE", "LED SEND RATE",
     "Pictures per second sent to the LED panel, 15 to 60."},
    {"OUTPUT/REC SEGMENT", "REC SEGMENT",
     "The length of one recording segment, 1 to 15 minutes."},
    {"OUTPUT/REC AUDIO", "REC AUDIO",
     "Records the microphone's sound with the picture. Off, recordings are video only."},

    // VIDEO LINK
    {"VIDEO LINK", "VIDEO LINK",
     "Links phones on the local network: a main lays their pictures over its output and sends the beat; a "
     "cam streams its picture or camera when asked."},
    {"VIDEO LINK/VIDEO LINK", "VIDEO LINK ON",
     "Switches the video link on or off. The peers it finds are listed below; cam and TD peers get pull "
     "and stop buttons and, on a main, a layer fader."},
    {"VIDEO LINK/LINK ROLE:", "LINK ROLE",
     "MAIN receives other phones' pictures and leads the beat; CAM streams when a main asks and follows "
     "its beat. Tap to switch."},
    {"VIDEO LINK/AUTO-PULL CAM", "AUTO-PULL CAM",
     "On a main, pulls a cam phone's picture by itself when one appears or the picture is lost. Turning it on "
     "also undoes a STOP."},
    {"VIDEO LINK/LATENCY STAMP", "LATENCY STAMP",
     "Shows a running clock on screen and stamps it into the stream, so one photograph of both screens shows "
     "the delay."},
    {"VIDEO LINK/PHASE TRIM", "PHASE TRIM",
     "On a cam phone, moves the followed beat ahead or back by up to 100 ms, to line up with the main."},

    // MASK IMAGE
    {"MASK IMAGE", "MASK IMAGE",
     "An image laid over the warped output: black hides, white shows. Paint it over a photo of the wall to "
     "keep parts of the wall dark."},
    {"MASK IMAGE/MASK IMG:", "MASK IMG",
     "Picks the mask image, or clears it. The row shows the image's file name."},
    {"MASK IMAGE/MASK FIT:", "MASK FIT",
     "How the image is placed: STRETCH to the output, FIT whole inside it, FILL covering it. Tap to cycle."},
    {"MASK IMAGE/MASK INVERT", "MASK INVERT",
     "Swaps what the mask hides and what it shows."},
    {"MASK IMAGE/MASK OPACITY", "MASK OPACITY",
     "How hard the mask hides: at 1 fully black, less lets some picture through."},

    // EFFECT: the list of effects
    {"EFFECT", "EFFECT",
     "The sixteen effects; one runs on the picture before the warp, its intensity driven by the sound, the "
     "mod matrix or the FX fader."},
    {"EFFECT/OFF", "OFF",
     "No effect: the picture passes unchanged."},
    {"EFFECT/RGB SHIFT", "RGB SHIFT",
     "Shifts the colour channels apart, by AMOUNT in EFFECT SETTINGS."},
    {"EFFECT/KALEIDOSCOPE", "KALEIDOSCOPE",
     "Mirrors the picture into a kaleidoscope of SEGMENTS."},
    {"EFFECT/FEEDBACK", "FEEDBACK",
     "Feeds the picture back into itself with ZOOM and ROTATION; DECAY sets how long the echoes last."},
    {"EFFECT/PIXELATE", "PIXELATE",
     "Breaks the picture into blocks, as coarse as COARSE BLOCKS says."},
    {"EFFECT/CHROMA", "CHROMA",
     "Chromatic aberration: colour fringes of AMOUNT, shaken by JITTER."},
    {"EFFECT/ASCII", "ASCII",
     "Redraws the picture as text. DENSITY, SPACING, the mode, your TEXT and the render QUALITY are in "
     "EFFECT SETTINGS."},
    {"EFFECT/GLITCH", "GLITCH",
     "Tears the picture into displaced blocks, shaped by BLOCK COUNT, BLOCK SIZE and BLOCK ASPECT."},
    {"EFFECT/BLOOM", "BLOOM",
     "Makes the bright parts glow: THRESHOLD picks what glows, RADIUS how far the glow spreads."},
    {"EFFECT/DISPLACE", "DISPLACE",
     "Warps the picture with a moving NOISE or RADIAL pattern of SCALE and SPEED."},
    {"EFFECT/TRAILS", "TRAILS",
     "Leaves trails of past frames. MIX ghosts any content, MAX draws light trails on dark content; DECAY sets "
     "how long they last."},
    {"EFFECT/SLIT-SCAN", "SLIT-SCAN",
     "Each strip of the picture shows a different moment, up to SPAN frames back, deepening across or down."},
    {"EFFECT/SOLARIZE", "SOLARIZE",
     "SOLARIZE flips the tones above THRESHOLD; INVERT inverts the whole frame."},
    {"EFFECT/CROWD", "CROWD",
     "Draws the people the tracker sees into the picture. Needs TRACKING on: in CROWD mode up to eight "
     "people, else a head and a hand."},
    {"EFFECT/HUD", "HUD",
     "A head-up display drawn around the tracked people, sized by HUD SCALE and WEIGHT."},
    {"EFFECT/HUD RINGS", "HUD RINGS",
     "Rings drawn around the tracked people, shaped by RING SCALE, STEPS, RINGS and THICKNESS."},

    // EFFECT SETTINGS: the section card; its rows are under "FX " and the effect's name.
    {"EFFECT SETTINGS", "EFFECT SETTINGS",
     "The settings of the current effect. Those of Glitch, Bloom, Displace, Trails, Slit-Scan and Solarize "
     "are kept across restarts."},

    // Effect parameters
    {"FX RGB SHIFT/AMOUNT", "AMOUNT",
     "How far the colour channels are pushed apart. It is FX A of the mod matrix."},
    {"FX KALEIDOSCOPE/SEGMENTS", "SEGMENTS",
     "The number of mirrored segments, 2 to 16. It is FX A of the mod matrix."},
    {"FX FEEDBACK/ZOOM", "ZOOM",
     "How much each echo zooms. It is FX A of the mod matrix."},
    {"FX FEEDBACK/ROTATION", "ROTATION",
     "How much each echo turns. It is FX B of the mod matrix."},
    {"FX FEEDBACK/DECAY", "DECAY",
     "How long the echoes last: higher keeps them longer."},
    {"FX PIXELATE/COARSE BLOCKS", "COARSE BLOCKS",
     "How coarse the blocks are, 4 to 64. It is FX A of the mod matrix."},
    {"FX CHROMA/AMOUNT", "AMOUNT",
     "How far the colour fringes spread. It is FX A of the mod matrix."},
    {"FX CHROMA/JITTER", "JITTER",
     "How much the fringes shake. It is FX B of the mod matrix."},
    {"FX ASCII/DENSITY", "DENSITY",
     "Columns of characters across the picture, 40 to 240. It is FX A of the mod matrix."},
    {"FX ASCII/SPACING", "SPACING",
     "Space between the characters, 0 to 2. It is FX B of the mod matrix."},
    {"FX GLITCH/BLOCK COUNT", "BLOCK COUNT",
     "How many glitch blocks, 0 to 250. It is FX B of the mod matrix."},
    {"FX GLITCH/BLOCK SIZE", "BLOCK SIZE",
     "The size of the glitch blocks in percent. It is FX A of the mod matrix."},
    {"FX GLITCH/BLOCK ASPECT", "BLOCK ASPECT",
     "The shape of the blocks: below 0 tall, above 0 wide."},
    {"FX BLOOM/THRESHOLD", "THRESHOLD",
     "How bright a part must be to glow. It is FX A of the mod matrix."},
    {"FX BLOOM/RADIUS", "RADIUS",
     "How far the glow spreads, in percent. It is FX B of the mod matrix."},
    {"FX DISPLACE/SCALE", "SCALE",
     "The feature size of NOISE, or the ring spacing of RADIAL. It is FX A of the mod matrix."},
    {"FX DISPLACE/SPEED", "SPEED",
     "How fast NOISE flows, or how fast RADIAL radiates. It is FX B of the mod matrix."},
    {"FX TRAILS/DECAY", "DECAY",
     "How long the trails persist, 0.5 to 0.97. It is FX A of the mod matrix."},
    {"FX SLIT-SCAN/SPAN", "SPAN",
     "How many frames back the strips reach, 8 to 90."},
    {"FX SOLARIZE/THRESHOLD", "THRESHOLD",
     "The tone above which tones flip. It is FX A of the mod matrix."},
    {"FX HUD/HUD SCALE", "HUD SCALE",
     "The size of the HUD marks. It is FX A of the mod matrix."},
    {"FX HUD/WEIGHT", "WEIGHT",
     "The line weight of the HUD. It is FX B of the mod matrix."},
    {"FX HUD RINGS/RING SCALE", "RING SCALE",
     "The size of the rings. It is FX A of the mod matrix."},
    {"FX HUD RINGS/STEPS", "STEPS",
     "The steps of each ring, 8 to 64."},
    {"FX HUD RINGS/RINGS", "RINGS",
     "The number of rings, 1 to 7."},
    {"FX HUD RINGS/THICKNESS", "THICKNESS",
     "The thickness of the ring lines. It is FX B of the mod matrix."},

    // HELP
    {"HELP", "HELP",
     "Every control explains itself: hold it for half a second to read its card. HELP MODE and the tour are "
     "here."},
    {"HELP/HELP MODE", "HELP MODE",
     "The next tap on a control shows its card instead of working it, and help mode ends. The rows of this "
     "section keep working."},
    {"HELP/SHOW THE WELCOME TOUR", "THE TOUR",
     "Shows the five welcome cards again: the top bar, the projector, playing a set, the sound and help."},

    // The clip grid, registered as a whole widget
    {"CLIP GRID", "CLIP GRID",
     "The clip pool: tap a clip to play it; hold and drag it into the sequencer strip, or onto another "
     "clip to move it. CURATE parks and deletes, DECK filters by lane, tabs pick a folder."},

    // SEQUENCER: the sequencer strip and its buttons
    {"SEQUENCER", "SEQUENCER",
     "One lane's step sequencer: its slots play in turn on the beat while AUTO is on. Tap a slot to play "
     "it, hold and drag to move it, or drag it up off the strip to remove it."},
    {"SEQUENCER/LANE A", "LANE A",
     "Shows lane A's sequence on the strip, in green. Clips tapped in the grid then play on lane A."},
    {"SEQUENCER/LANE B", "LANE B",
     "Shows lane B's sequence, in amber. Lane B plays only while armed and showing clips; B·NET or B·TD "
     "means it shows a linked picture."},
    {"SEQUENCER/SLOT", "SLOT",
     "Chooses one of the six saved arrangements for SAVE, LOAD and DEL; both lanes share them. The field "
     "beside shows its label."},
    {"SEQUENCER/SAVE", "SAVE",
     "Saves a copy of the shown lane's slots, with the label typed beside it, over the chosen arrangement."},
    {"SEQUENCER/LOAD", "LOAD",
     "Loads the chosen arrangement into the shown lane at once; clips that no longer exist are dropped."},
    {"SEQUENCER/DEL", "DEL",
     "Deletes the chosen saved arrangement, after asking. The working sequence is untouched."},
    {"SEQUENCER/CLEAR", "CLEAR",
     "Empties the shown lane's sequence, after asking. The playing clip keeps going."},
    {"SEQUENCER/BARS PER SLOT", "BARS PER SLOT",
     "How long each slot plays before the lane moves on: 1 or 2 beats, or 1 or 2 bars. Tap to cycle."},
    {"SEQUENCER/SHUFFLE", "SHUFFLE",
     "Shuffles the shown lane's slots; the playing clip stays marked."},
    {"SEQUENCER/AUTO", "AUTO",
     "Steps the shown lane through its slots on the beat. Lane A steps in SEQUENTIAL mode only, lane B while "
     "it is armed."},

    // ABOUT
    {"ABOUT", "ABOUT",
     "The app's version, and its support and privacy pages."},
    {"ABOUT/VERSION:", "VERSION",
     "The version of the app, to quote when you ask for support."},
    {"ABOUT/SUPPORT:", "SUPPORT",
     "Opens the support page in the system browser."},
    {"ABOUT/PRIVACY POLICY…", "PRIVACY POLICY",
     "Opens the privacy policy in the system browser."},
}};

// These cards have a heading and a body but no key, since they are not tied to a single control.
// Their number and order are also written out in the "HELP/SHOW THE WELCOME TOUR" card above,
// which promises five cards and lists their subjects in this order, so adding, removing or moving
// one means editing that text and TOUR_COUNT too. The bodies quote captions exactly and join the
// steps of a path with "▸", as in "LIB ▸ OUTPUT"; a renamed button or section has to be changed
// here as well as in its own card.
const std::array<TourCard, HelpText::TOUR_COUNT> HelpText::TOUR = {{
    {"WELCOME",
     "The top bar is your deck. PREV and NEXT step through the clips; MODE, FX and LIB open the side panels; "
     "SRC switches between video and camera; TAP sets the tempo; WRP and MSK fit the picture to the wall; PERF "
     "hides the interface and REC records. Tap BPM to type the tempo."},
    {"THE PROJECTOR",
     "Connect the projector as a second display; LIB ▸ OUTPUT chooses what it shows. WRP opens the warp "
     "editor: move the four corners, or a mesh, until the picture sits on the wall, and keep it in a warp "
     "slot. MSK draws masks over objects, each with a clip of its own."},
    {"PLAYING A SET",
     "LIB ▸ SOURCES & LIBRARY ▸ CLIP GRID… shows your clips: tap one to play it, or hold it and drag it into "
     "the sequencer strip to build a sequence that steps on the beat with AUTO. Arm lane B in MODE to mix a "
     "second lane with the crossfader. PERF leaves only the picture, the saved arrangements and the "
     "crossfader."},
    {"THE SOUND",
     "Tap TAP with the music, or tap BPM to type the tempo or detect it. MODE ▸ AUDIO INPUT sets the "
     "microphone's gain and noise floor. The MOD MATRIX routes the sound onto the effect's intensity, its "
     "parameters and the speed, and BEAT FLIP mirrors halves of the picture on beats and hits."},
    {"HELP IS UNDER YOUR FINGER",
     "Hold any control for half a second to read what it does. HELP MODE in MODE ▸ HELP shows the card of the "
     "next control you tap. SHOW THE WELCOME TOUR brings these cards back at any time."},
}};

}  // namespace vxr
