/*
 * Keeps vector shapes as compile-time strings, so drawing one needs no image file. Each is a
 * single bare path element with no svg root and no fill, so whoever draws it supplies the frame
 * and the colour.
 */
#pragma once
// The overlay layer's own shapes, in the form icons::svg_icon draws. The
// close cross is the kit's (ui::icons::CLOSE), shared with the main window.

namespace vardant::overlay::icons {

// The exchange window's icon strip and sections, on the 24-unit grid.
inline constexpr char MAGNIFIER[] =
    R"(<path d="M15.5 14h-.79l-.28-.27A6.47 6.47 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"/>)";
inline constexpr char STAR_FILLED[] =
    R"(<path d="M12 17.27L18.18 21l-1.64-7.03L22 9.24l-7.19-.61L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21z"/>)";
// The second subpath, from 12,15.4, runs clockwise while the first runs anticlockwise, which
// leaves the middle of the star open; reversing either one would fill it in.
inline constexpr char STAR_OUTLINE[] =
    R"(<path d="M22 9.24l-7.19-.62L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21 12 17.27 18.18 21l-1.63-7.03L22 9.24zM12 15.4l-3.76 2.27 1-4.28-3.32-2.88 4.38-.38L12 6.1l1.71 4.04 4.38.38-3.32 2.88 1 4.28L12 15.4z"/>)";
inline constexpr char LIST_BULLETED[] =
    R"(<path d="M4 10.5c-.83 0-1.5.67-1.5 1.5s.67 1.5 1.5 1.5 1.5-.67 1.5-1.5-.67-1.5-1.5-1.5zm0-6c-.83 0-1.5.67-1.5 1.5S3.17 7.5 4 7.5 5.5 6.83 5.5 6 4.83 4.5 4 4.5zm0 12c-.83 0-1.5.68-1.5 1.5s.68 1.5 1.5 1.5 1.5-.68 1.5-1.5-.67-1.5-1.5-1.5zM7 19h14v-2H7v2zm0-6h14v-2H7v2zm0-8v2h14V5H7z"/>)";
inline constexpr char TWO_PEOPLE[] =
    R"(<path d="M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z"/>)";
// The stem and the dot are cut out of the disc in the same way, so the background shows through
// them.
inline constexpr char INFO_CIRCLE[] =
    R"(<path d="M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z"/>)";
inline constexpr char CHEVRON_DOWN[] =
    R"(<path d="M7.41 8.59L12 13.17l4.59-4.58L18 10l-6 6-6-6 1.41-1.41z"/>)";
// CHEVRON_DOWN with x and y swapped: the tip at 12,16 moves to 16,12.
inline constexpr char CHEVRON_RIGHT[] =
    R"(<path d="M8.59 16.59L13.17 12 8.59 7.41 10 6l6 6-6 6-1.41-1.41z"/>)";

}  // namespace vardant::overlay::icons
