/*
 * Builds chat lines from fixed word lists and one random engine, and writes them to a log of
 * bounded size. write_chat_log asks a generator for text through append_next, which moves the
 * clock, rolls for a kind of line and hands the message to append_line for the time, channel,
 * sender and line end. The engine and seconds_ are the state shared by these steps, so adding or
 * removing a draw changes everything that follows for a given seed. Times never go backwards,
 * because seconds_ is only ever increased.
 */
#include "bench/chat_parser/chat_log_generator.h"

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vardant::bench {
namespace {

constexpr std::array<std::string_view, 8> kSkills = {
    "Rifle", "Anatomy", "Combat Reflexes", "Manufacture Mechanical Equipment",
    "Aim",   "Handgun", "Dexterity",       "Laser Weaponry Technology"};
constexpr std::array<std::string_view, 5> kAttributes = {"Agility", "Bravado", "Intelligence", "Stamina",
                                                         "Strength"};
constexpr std::array<std::string_view, 8> kLoot = {"Shrapnel",       "Animal Oil Residue", "Vibrant Sweat",
                                                   "Universal Ammo", "Animal Muscle Oil",  "Lysterium Stone",
                                                   "Iron Stone",     "Atrox Hide"};
constexpr std::array<std::string_view, 6> kPlayers = {"Test Player", "Jane Doe Smith", "Trader1",
                                                      "Ann Hunter",  "Bo Miner",       "Cy Crafter"};
constexpr std::array<std::string_view, 5> kCreatures = {"Atrox Old", "Daikiba", "Feffoid", "Atrox Stalker",
                                                        "Snablesnot"};
constexpr std::array<std::string_view, 3> kTradeChannels = {"#calytrade", "Trade", "Trading Post"};
constexpr std::array<std::string_view, 3> kOtherChannels = {"Rookie", "Society", "Local"};
// The empty last entry is a marker that append_next replaces with a text holding a random amount;
// it comes up in about one of nine picks.
constexpr std::array<std::string_view, 9> kOtherCombat = {"Damage deflected!",
                                                          "You Evaded the attack",
                                                          "You Dodged the attack",
                                                          "You Jammed the attack",
                                                          "The attack missed you",
                                                          "The target Jammed your attack",
                                                          "The target Dodged your attack",
                                                          "The target Evaded your attack",
                                                          ""};  // "": heal or critical hit

// The remainder keeps the index within the list whatever the caller passes. Callers that draw with
// a literal bound use the length of the list, so each entry can come up.
template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& list, uint64_t index) {
    return list[index % N];
}

}  // namespace

// The start time is fixed and not taken from the system clock, so it does not vary between runs.
// The date is a valid one, so the result of from_fields can be used directly.
ChatLogGenerator::ChatLogGenerator(uint64_t seed, bool crlf)
    : random_(seed),
      line_end_(crlf ? "\r\n" : "\n"),
      seconds_(ChatTime::from_fields(2024, 5, 1, 12, 0, 0)->seconds_since_epoch()) {}

// Gives a number as text, with a whole part from 0 to whole_max inclusive and up to four decimals;
// decimals of 0 leaves out the point.
std::string ChatLogGenerator::amount(int whole_max, int decimals) {
    // A whole_max of 0 still draws once, so the engine moves on even though the digit is certain.
    std::string text = std::to_string(below(static_cast<uint64_t>(whole_max) + 1));
    if (decimals > 0) {
        // Adding 10000 keeps the leading zeros: a draw of 42 becomes 10042, and skipping the first
        // digit leaves 0042 for four decimals or 00 for two.
        std::string fraction = std::to_string(below(10000) + 10000).substr(1, static_cast<size_t>(decimals));
        text += "." + fraction;
    }
    return text;
}

// Writes one complete line in the form: time, [channel], [sender], message. System and global
// lines pass an empty sender, which leaves an empty pair of brackets.
void ChatLogGenerator::append_line(std::string& out, std::string_view channel, std::string_view sender,
                                   std::string_view message) {
    std::string time = ChatTime::from_seconds(seconds_).to_string();
    // Index 10 is the place right after a ten-character date such as 2024-05-01; the log has a
    // space there.
    time[10] = ' ';
    out.append(time).append(" [").append(channel).append("] [").append(sender).append("] ").append(message);
    out.append(line_end_);
}

void ChatLogGenerator::append_loot_group(std::string& out) {
    ++seconds_;  // a group has a second of its own
    // One to six lines, 3.5 on average; append_next counts on this average for its shares.
    const uint64_t count = 1 + below(6);
    for (uint64_t i = 0; i < count; ++i) {
        const std::string message = "You received " + std::string(pick(kLoot, below(kLoot.size()))) + " x (" +
                                    std::to_string(1 + below(5000)) + ") Value: " + amount(20, 4) + " PED";
        append_line(out, "System", "", message);
    }
    // Moves on once more, so the line after the group cannot fall into the same second and look
    // like part of it.
    ++seconds_;
}

// Player, creature and value are drawn before the kind is chosen, so each kind uses the same
// number of draws, even where the creature is not mentioned.
std::string ChatLogGenerator::global_message() {
    const std::string player(pick(kPlayers, below(kPlayers.size())));
    const std::string creature(pick(kCreatures, below(kCreatures.size())));
    const std::string value = amount(900, 2);
    // Six kinds with equal chance: team kill, deposit, crafted item, rare item (its value in PEC,
    // not PED), a kill with the Hall of Fame ending and a plain kill.
    switch (below(6)) {
        case 0:
            return "Team \"" + player + "'s Team\" killed a creature (" + creature + ") with a value of " +
                   value + " PED at Takuta Plateau!";
        case 1:
            return player + " found a deposit (Lysterium Stone) with a value of " + value +
                   " PED at Camp Icarus!";
        case 2:
            return player + " constructed an item (Explosive Projectiles) worth " + value + " PED!";
        case 3:
            return player + " has found a rare item (Shiny Gem) with a value of " + value + " PEC!";
        case 4:
            return player + " killed a creature (" + creature + ") with a value of " + value +
                   " PED! A record has been added to the Hall of Fame!";
        default:
            return player + " killed a creature (" + creature + ") with a value of " + value + " PED!";
    }
}

void ChatLogGenerator::append_next(std::string& out) {
    // About every second pick moves the clock, so neighbouring lines often share a second, as in a
    // busy log.
    if (below(2) == 0) ++seconds_;
    // Per mille of picks; a loot pick writes 3.5 lines on average, which puts
    // every share of lines near the figures above.
    const uint64_t roll = below(1000);
    // The limits are running totals, so a kind's share is the gap to the limit before: 160 of 1000
    // for damage taken. Changing one limit also changes the share of the next kind. Loot has a gap
    // of 29, which makes about 101 lines in roughly 1072, or 9.5 %.
    if (roll < 330) {
        append_line(out, "System", "", "You inflicted " + amount(150, 1) + " points of damage");
    } else if (roll < 490) {
        append_line(out, "System", "", "You took " + amount(60, 1) + " points of damage");
    } else if (roll < 710) {
        // Seven of ten gains name a skill; the others name an attribute and have no "experience in
        // your" part.
        if (below(10) < 7) {
            append_line(out, "System", "",
                        "You have gained " + amount(0, 4) + " experience in your " +
                            std::string(pick(kSkills, below(kSkills.size()))) + " skill");
        } else {
            append_line(out, "System", "",
                        "You have gained " + amount(0, 4) + " " + std::string(pick(kAttributes, below(5))));
        }
    } else if (roll < 739) {
        append_loot_group(out);
    } else if (roll < 769) {
        append_line(out, "Globals", "", global_message());
    } else if (roll < 839) {
        const std::string item(pick(kLoot, below(kLoot.size())));
        // One message in twenty contains an escaped ampersand, so decoding has work to do. The
        // literal 10 followed by one digit gives a markup of 100 % to 109 %.
        const std::string message = below(20) == 0 ? "WTS [" + item + "] &amp; more, 10" + amount(9, 0) + "%"
                                                   : "WTB [" + item + "] 10" + amount(9, 0) + "% pm me";
        append_line(out, pick(kTradeChannels, below(3)), pick(kPlayers, below(kPlayers.size())), message);
    } else if (roll < 919) {
        const std::string_view message = below(20) == 0 ? "salt &amp; pepper" : "hello there";
        append_line(out, pick(kOtherChannels, below(3)), pick(kPlayers, below(kPlayers.size())), message);
    } else if (roll < 989) {
        std::string message(pick(kOtherCombat, below(kOtherCombat.size())));
        // Half of the replaced entries are heals and half are critical hits.
        if (message.empty()) {
            message = below(2) == 0 ? "You healed yourself " + amount(30, 1) + " points"
                                    : "Critical hit - Additional damage! You inflicted " + amount(300, 1) +
                                          " points of damage";
        }
        append_line(out, "System", "", message);
    } else {
        // The remaining 11 per mille, split evenly between tier, enhancer, death and revival
        // lines.
        switch (below(4)) {
            case 0:
                append_line(out, "System", "", "Your ArMatrix LP-35 (L) has reached tier " + amount(9, 2));
                break;
            case 1:
                append_line(
                    out, "System", "",
                    "Your enhancer Weapon Damage Enhancer 1 on your ArMatrix LP-35 (L) broke. You have " +
                        amount(9, 0) + " enhancers remaining on the item. You received " + amount(1, 2) +
                        " PED Shrapnel.");
                break;
            case 2:
                append_line(out, "System", "",
                            "You were killed by the vicious " + std::string(pick(kCreatures, below(5))));
                break;
            default:
                append_line(out, "System", "", "You have been revived");
                break;
        }
    }
}

// Collects the text in a chunk of about 1 MiB and writes it in large pieces. The file is replaced
// if it exists, and its handle is closed on each way out, also when an exception is thrown.
int64_t write_chat_log(const std::filesystem::path& path, int64_t size, uint64_t seed, bool crlf) {
    // Binary mode keeps the line ends exactly as the generator wrote them.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot create " + path.string());
    ChatLogGenerator generator(seed, crlf);
    int64_t written = 0;
    int64_t lines = 0;
    std::string chunk;
    std::string next;
    for (;;) {
        next.clear();
        generator.append_next(next);
        // Checked before the text is added, and a loot group comes as one piece, so the file never
        // ends inside a line or a group. The total is the written bytes plus those still in the
        // chunk. A size too small for the first piece gives an empty file and 0 lines.
        if (written + static_cast<int64_t>(chunk.size() + next.size()) > size) break;
        chunk += next;
        // Counting newlines works for both line ends and for groups of several lines.
        for (char c : next) lines += c == '\n' ? 1 : 0;
        if (chunk.size() >= (1 << 20)) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) {
                throw std::runtime_error("cannot write " + path.string());
            }
            // Counts the chunk only once it is written; until then its size is added separately in
            // the check above.
            written += static_cast<int64_t>(chunk.size());
            chunk.clear();
        }
    }
    // Writes the rest, which may be empty. The flush brings out write errors that buffering would
    // otherwise hide.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size() ||
        std::fflush(file.get()) != 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return lines;
}

}  // namespace vardant::bench
