// Window services: everything the program may ask of the frame, its menus, the drawing window and
// its surface, in the order the program uses them. No Qt type appears here.
#pragma once

#include "platform/fixed_text.h"
#include "platform/surface/line_raster.h"
#include "platform/surface/surface_lock.h"

#include <cstdint>
#include <span>

// red + 256 * green + 65536 * blue, each component cut to its low 8 bits (rgb, below).
using colour_value = std::int32_t;

// ---------------------------------------------------------------------------------------------
// Provided by the program, called by the platform.

// Called once on the window thread on an empty menu bar, before the frame is shown and before the
// program thread starts. Returns 1 when the menu bar is ready.
std::int32_t menu_setup_hook();

// The keys of the program's own menu items, which the platform gives them as it gives its standard
// commands theirs: each item by its menu and position, as set_menu_item_flags numbers them, and
// its key as a desktop writes it ("Ctrl+N"). The menu shows the key beside the item's text, and
// the key chooses the item while the item is enabled.
struct MenuKey {
    std::int32_t menu;
    std::int32_t item;
    text_view key;
};

extern const std::span<const MenuKey> menu_keys;

// The program's main routine. The platform runs it on the program thread, which it starts one
// priority step below normal after the frame is shown. It never returns.
void program_main();

// The text of the About box, which start-up gives with set_about_text. Its first line names the
// program and ends in its version, which dragon --version prints.
extern const text_view about_text;

// What the drawing window tells a screen reader of the picture on its surface: a name, and a
// description of the dragon there (its folds, edges, colour and turns, and whether it is being
// drawn, was stopped or is finished), both in the program's words.
struct DrawingDescription {
    FixedText<40> name;
    FixedText<200> description;
};

// Tells the drawing window's name and description as they stand now. The platform asks on the
// window thread, a few times a second, and announces what changed. False, having told nothing,
// while a stopped drawing still finishes its edge and the picture cannot be told yet.
bool describe_drawing(DrawingDescription& description);

// A picture made without a window, as dragon --render FILE asks for it: the choices of the
// command line, checked by the platform, in the terms of the program state.
struct PictureRequest {
    std::int32_t video_choice; // the display preset
    std::int32_t fold_count;   // or 0 for the preset's own
    std::int32_t edge_length;
    std::int32_t edge_given;        // flag: the edge length was chosen, and a fit keeps it
    std::int32_t alternating_turns; // flag
    std::int32_t colour_choice;     // the single colour
    std::int32_t multicolour;       // flag: the gradient instead of the single colour
    std::int32_t width, height;     // the surface instead of the preset's; 0 for the preset's
    std::int32_t start_given;       // flag: the first corner is start_x, start_y
    std::int32_t start_x, start_y;
    // flag: the whole dragon in the middle of the surface, as it is on a surface of a chosen size
    // unless a first corner is chosen
    std::int32_t fit;
    std::int32_t edges_only; // flag: the file keeps the edges, not the pixels (an SVG)
};

// What was drawn, for the platform to tell.
struct PictureResult {
    std::int32_t width, height; // the surface's size
    std::int32_t edge_count;    // the number of edges drawn: none without a surface
    std::int32_t edge_length;   // the edge length they were drawn with
    bool fitted_whole;          // a fitted dragon lies wholly on the surface; false when cut
};

// Makes the picture of the request as start-up and "Новый" would make it in the window, on a
// windowless surface; without a surface it draws nothing. A picture of the edges alone needs no
// surface: it only notes the dragon, so that describe_picture tells it. The platform runs it on a
// thread of its own that draws, with no window thread to serve calls, waits for it to return,
// and then writes the file.
PictureResult render_picture(const PictureRequest& request);

// What a picture made without a window may be, from the program's own tables: the command line
// checks its options against them, and its help and manual page list them.
struct SurfaceChoice {
    text_view memory; // the answer to the video memory question that gives it
    std::int32_t width, height;
    std::int32_t fold_count; // what the window offers on it
};

struct ValueRange {
    std::int32_t lowest, highest;
};

struct PictureChoices {
    std::span<const SurfaceChoice> surfaces; // the display presets: video_choice k is element k - 1
    // Colour scheme k is element k - 1: the single colours by colour_choice, then the gradient.
    std::span<const text_view> colour_words;
    ValueRange fold_counts;
    ValueRange edge_lengths;
    ValueRange surface_sides;     // of a surface of a chosen size
    ValueRange start_coordinates; // of a chosen first corner
    std::int32_t gradient_length; // the number of the gradient's colours
    PictureRequest defaults;      // what a picture takes for each choice that is left out
};

extern const PictureChoices picture_choices;

// One edge of a picture: its two ends in surface pixels, both of them drawn, and its colour.
struct PictureEdge {
    std::int32_t from_x, from_y;
    std::int32_t to_x, to_y;
    colour_value colour;
};

// Takes a picture as describe_picture tells it: first the surface's size and background, then
// every edge drawn on it, in the order of drawing, a batch at a time; a later edge covers an
// earlier one where they meet.
class PictureSink {
public:
    virtual void begin(std::int32_t width, std::int32_t height, colour_value background) = 0;
    virtual void edges(std::span<const PictureEdge> edges) = 0;

protected:
    ~PictureSink() = default;
};

// Tells the sink what the surface shows, from the program state rather than its pixels, for a
// picture file that keeps the edges: the grey of start-up, or the last drawing's background and
// the edges it drew, all of them or those up to where it was stopped. Waits first until the
// renderer has let go (serving the program thread's calls meanwhile), so that a drawing just
// stopped has finished its last edge. Returns false, having told nothing, when the surface still
// shows the last drawing but its sequence has been built anew for a drawing that was stopped
// before its first edge. The platform calls it on the window thread for the save command, and
// on render_picture's thread for the picture made without a window.
bool describe_picture(PictureSink& sink);

// The number of edges of the drawing under way, for the pace of a slow drawing: those of the
// sequence while draw_request is raised, and 0 when it is not, before a drawing and once it has
// been stopped or has ended. The platform asks it on the thread that draws, whenever the surface
// is cleared and while a slow drawing waits for its next edge.
std::int32_t edges_of_drawing_under_way();

// ---------------------------------------------------------------------------------------------
// Windows.

// The frame window, as a window number for set_window_state.
constexpr std::int32_t frame_window = INT32_MIN;

constexpr std::int16_t window_state_maximised = 2;

struct WindowState {
    std::int16_t kind;
    std::int16_t x;
    std::int16_t y;
    std::int16_t height;
    std::int16_t width;
};

// Sets the state of the frame (frame_window) or of a drawing window (its unit). Asked for the frame
// before it exists, the state applies when the frame is first shown.
bool set_window_state(std::int32_t window, const WindowState& state);

// Opens the drawing window of a unit inside the frame, with the "CHILDICON" icon.
bool open_graphics_window(std::int32_t unit, text_view file_name, text_view title);

struct WindowConfiguration {
    std::int16_t width_pixels;
    std::int16_t height_pixels;
    std::int16_t text_columns; // -1: the platform's choice
    std::int16_t text_rows;    // -1: the platform's choice
    std::int16_t colours;      // -1: the platform's choice
    std::int32_t font_size;    // character width in the high half, height in the low half
    FixedText<80> title;       // all blanks: the title stays as it is
};

// Gives the active drawing window a black surface of exactly the asked size, scrolled in the
// window. A size the platform cannot provide leaves a surface it can.
bool configure_window(const WindowConfiguration& configuration);

// The text of the About box; lines are separated by a carriage return. At most 512 characters.
bool set_about_text(text_view text);

bool init_fonts();

// Makes the drawing window of the unit the target of the drawing calls below.
bool activate_window(std::int32_t unit);

// ---------------------------------------------------------------------------------------------
// Drawing on the surface. These run on the calling thread, straight on the surface, and only the
// program thread draws.

colour_value rgb(std::int32_t red, std::int32_t green, std::int32_t blue);

// Both return the colour that was set before.
inline colour_value set_pen_colour(colour_value colour);
colour_value set_background_colour(colour_value colour);

// Fills the whole surface with the background colour. The argument is 0.
bool clear_window(std::int32_t what);

// Positions are pixels of the surface, origin top left, y downwards. A line is 1 pixel wide in
// the pen colour, both ends included, clipped to the surface; the pen ends at its end point.
// set_pen_colour, move_pen_to and line_to are made for every line, so they are inline, below.
inline void move_pen_to(std::int32_t x, std::int32_t y);
inline void line_to(std::int32_t x, std::int32_t y);

// ---------------------------------------------------------------------------------------------
// Pictures without a window (dragon --render). Only for render_picture's thread: there is no
// window then, and nothing here calls the window thread.

// Gives the calling thread a black surface of exactly the size, with no window to show it. A
// size that cannot be had keeps the surface as it was: false.
bool open_windowless_surface(std::int32_t width, std::int32_t height);

// ---------------------------------------------------------------------------------------------
// Messages and time.

constexpr std::int32_t message_box_ok = 0;

// A box modal to the frame; the caller waits until it is closed.
std::int32_t message_box(text_view text, text_view caption, std::int32_t kind);

void sleep_ms(std::int32_t milliseconds);

// ---------------------------------------------------------------------------------------------
// Menus. Menus and items are numbered from 1 among the program's own, separators counted. Both
// calls work from either thread; an item that does not exist is left alone.

constexpr std::int32_t menu_grayed = 1;
constexpr std::int32_t menu_disabled = 2;
constexpr std::int32_t menu_enabled = 4;
constexpr std::int32_t menu_separator = 8;
constexpr std::int32_t menu_checked = 16;
constexpr std::int32_t menu_unchecked = 32;

// A menu routine gets the chosen item's state.
using menu_routine = void (*)(std::int32_t item_state);

// An entry for the menu one past the last opens a new menu titled with the text; its routine is
// never called. Any other entry becomes the next item of its menu.
bool append_menu_item(std::int32_t menu, std::int32_t flags, text_view text, menu_routine routine);
bool set_menu_item_flags(std::int32_t menu, std::int32_t item, std::int32_t flags);

// The platform's standard commands, passed to append_menu_item as routines.
void command_none(std::int32_t item_state);
void command_save(std::int32_t item_state);
void command_print(std::int32_t item_state);
void command_full_screen(std::int32_t item_state);
void command_exit(std::int32_t item_state);
void command_about(std::int32_t item_state);

constexpr std::int32_t standard_command_status_bar = 1;

// Runs a standard command by number; 1 toggles the status bar, which is shown at start-up.
bool click_standard_command(std::int32_t command);

// ---------------------------------------------------------------------------------------------
// Hand-over between the threads.

// Runs the window thread's events until the condition holds, so that calls which the program
// thread makes meanwhile are served. On the program thread it simply waits.
void run_events_until(bool (*condition)());

// ---------------------------------------------------------------------------------------------
// The inline drawing calls: each takes the surface unless this thread has it already, and works
// on the raster; line_to also releases the surface after its line when a reader waits for it, or
// the pace of a slow drawing, which waits between two lines as the surface is taken again.

namespace platform {
// The surface's pixels and pen. Only the thread that has the surface taken touches it.
extern Raster drawing_surface;
} // namespace platform

[[gnu::always_inline]] inline colour_value set_pen_colour(colour_value colour) {
    platform::take_surface_unless_taken();
    return platform::exchange_pen_colour(platform::drawing_surface, colour);
}

[[gnu::always_inline]] inline void move_pen_to(std::int32_t x, std::int32_t y) {
    platform::take_surface_unless_taken();
    platform::drawing_surface.pen_x = x;
    platform::drawing_surface.pen_y = y;
}

[[gnu::always_inline]] inline void line_to(std::int32_t x, std::int32_t y) {
    platform::take_surface_unless_taken();
    platform::draw_line_from_pen(platform::drawing_surface, x, y);
    if (platform::readers_waiting.load(std::memory_order_relaxed) != 0) [[unlikely]]
        platform::release_surface_after_line();
}
