#pragma once
// The cards' own shapes on the 24-unit grid that icons::svg_icon draws.
namespace vardant::overlay::card_icons {

// A push-pin: head, body and needle.
inline constexpr char PIN[] =
    R"(<path d="M15 3l6 6-2 1-3 3 .5 4.5L15 19l-4-4-5.5 5.5-1-1L10 14l-4-4 1.5-1.5L12 9l3-3z"/>)";
// Two overlapping sheets.
inline constexpr char COPY[] =
    R"(<path d="M8 2h11a2 2 0 0 1 2 2v13h-2V4H8z"/><rect x="3" y="6" width="13" height="16" rx="2"/>)";
// A tick.
inline constexpr char TICK[] = R"(<path d="M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z"/>)";
// A square with an arrow leaving its upper right corner.
inline constexpr char LINK[] =
    R"(<path d="M19 19H5V5h7V3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-7h-2z"/><path d="M14 3v2h3.6l-9.8 9.8 1.4 1.4L19 6.4V10h2V3z"/>)";
// Head and shoulders.
inline constexpr char PERSON[] =
    R"(<circle cx="12" cy="8" r="4"/><path d="M4 20c0-4 4-6 8-6s8 2 8 6v1H4z"/>)";
// A briefcase.
inline constexpr char BRIEFCASE[] =
    R"(<path fill-rule="evenodd" d="M9 4h6a2 2 0 0 1 2 2v1h3a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V9a2 2 0 0 1 2-2h3V6a2 2 0 0 1 2-2zm0 3h6V6H9z"/>)";
// A shop front with an awning.
inline constexpr char SHOP[] =
    R"(<path d="M3 4h18l1 5a3 3 0 0 1-5 2 3 3 0 0 1-5 0 3 3 0 0 1-5 0 3 3 0 0 1-5-2z"/><path d="M4 13h2v5h5v-4h2v4h5v-5h2v8H4z"/>)";
// Two opposed horizontal arrows.
inline constexpr char ARROWS[] = R"(<path d="M16 3l5 4-5 4V8H4V6h12z"/><path d="M8 13v3h12v2H8v3l-5-4z"/>)";
// A key.
inline constexpr char KEY[] =
    R"(<path fill-rule="evenodd" d="M7 8a5 5 0 1 1 4.6 7H14v2h2v2h2v2h4v-4l-8.4-2.4A5 5 0 0 1 7 8zm0 0a2 2 0 1 0 0 .1z"/>)";
// A trophy cup.
inline constexpr char TROPHY[] =
    R"(<path d="M7 3h10v2h4v3a4 4 0 0 1-4 4 5 5 0 0 1-4 3v3h4v3H7v-3h4v-3a5 5 0 0 1-4-3 4 4 0 0 1-4-4V5h4zm10 4v3a2 2 0 0 0 2-2V7zM5 7v1a2 2 0 0 0 2 2V7z"/>)";
// A gear with a round hole.
inline constexpr char GEAR[] =
    R"(<path fill-rule="evenodd" d="M10 2h4l.6 2.6 1.8.8 2.3-1.4 2.8 2.8-1.4 2.3.8 1.8L22 10v4l-2.6.6-.8 1.8 1.4 2.3-2.8 2.8-2.3-1.4-1.8.8L14 22h-4l-.6-2.6-1.8-.8-2.3 1.4-2.8-2.8 1.4-2.3-.8-1.8L2 14v-4l2.6-.6.8-1.8L4 5.3 6.8 2.5l2.3 1.4 1.8-.8zm2 6.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z"/>)";
// Three heads and shoulders side by side.
inline constexpr char GROUP[] =
    R"(<circle cx="12" cy="7" r="3"/><path d="M6 19c0-3 3-5 6-5s6 2 6 5v1H6z"/><circle cx="5" cy="9" r="2.2"/><path d="M0 19c0-2.4 2-4 4.5-4 .6 0 1.2.1 1.7.3A6 6 0 0 0 4.6 19z" /><circle cx="19" cy="9" r="2.2"/><path d="M24 19c0-2.4-2-4-4.5-4-.6 0-1.2.1-1.7.3a6 6 0 0 1 1.6 3.7z"/>)";
// Two heads and shoulders.
inline constexpr char PAIR[] =
    R"(<circle cx="8" cy="8" r="3.5"/><path d="M1 20c0-3.5 3-5.5 7-5.5s7 2 7 5.5v1H1z"/><circle cx="17" cy="7" r="3"/><path d="M16.5 12.6c3.6 0 6.5 1.9 6.5 5.4v1h-6a7 7 0 0 0-2.3-5.6c.6-.5 1.2-.8 1.8-.8z"/>)";
// A square with a plus sign.
inline constexpr char SQUARE_PLUS[] =
    R"(<path fill-rule="evenodd" d="M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2zm6 4v4H7v2h4v4h2v-4h4v-2h-4V7z"/>)";
// A crown.
inline constexpr char CROWN[] =
    R"(<path d="M2 7l5 4 5-7 5 7 5-4-2 11H4z"/><rect x="4" y="19" width="16" height="2"/>)";

}  // namespace vardant::overlay::card_icons
