/*
 * Produces the bash and cmd scripts that finish an update, as text only; nothing is written or run
 * here. Both follow the same order: wait for the program to end, copy the staged files over the
 * application folder, delete the removed files, clean up and start the program again. The fixed
 * parts come from lines(), and between them goes one delete command for each removal path that
 * accepted() lets through.
 */
#include "client/updater/apply_scripts.h"

#include <algorithm>

#include "client/updater/manifest.h"

namespace vardant::updater {

namespace {

// Puts `end` after every item, the last one included, so further commands can be appended
// directly. The Unix script passes LF, the Windows one CR LF.
std::string lines(std::initializer_list<const char*> items, const char* end) {
    std::string text;
    for (const char* item : items) {
        text += item;
        text += end;
    }
    return text;
}

// The rule again, right where a path becomes script text.
std::vector<std::string> accepted(const std::vector<std::string>& removals) {
    std::vector<std::string> kept;
    std::copy_if(removals.begin(), removals.end(), std::back_inserter(kept),
                 [](const std::string& path) { return is_accepted_manifest_path(path); });
    return kept;
}

}  // namespace

std::string render_unix_apply_script(const std::vector<std::string>& removals) {
    // The order matters: kill -0 sends no signal and only tests whether the process still exists,
    // so copying waits for its end. The first printf truncates the log, and later entries append
    // to it. If cd fails the script exits, since the relative removals would otherwise hit
    // whatever folder it was started in.
    std::string script = lines(
        {
            "#!/bin/bash",
            "# Vardant update apply script (auto-generated, safe to delete)",
            "APP_DIR=\"$1\"",
            "STAGING=\"$2\"",
            "EXE=\"$3\"",
            "LOG=\"$4\"",
            "PID=\"$5\"",
            "",
            "stamp() { date \"+[%Y-%m-%d %H:%M:%S]\"; }",
            "log() { printf '%s %s\\n' \"$(stamp)\" \"$1\" >> \"$LOG\"; }",
            "",
            "printf '%s %s\\n' \"$(stamp)\" \"Update apply script started\" > \"$LOG\"",
            "log \"APP_DIR=$APP_DIR\"",
            "log \"STAGING=$STAGING\"",
            "log \"EXE=$EXE\"",
            "log \"Waiting for process to close (PID: $PID)...\"",
            "while kill -0 \"$PID\" 2>/dev/null; do",
            "    sleep 1",
            "done",
            "log \"Process closed\"",
            "",
            "# The removals below are relative to the application folder.",
            "cd \"$APP_DIR\" || exit 1",
            "",
            "log \"Copying files from staging...\"",
            "cp -rf \"$STAGING\"/* \"$APP_DIR\"/ >> \"$LOG\" 2>&1",
            "log \"Copy complete\"",
            "",
        },
        "\n");
    // The "--" keeps a path that begins with "-" from being read as an option. "lib/old.so"
    // becomes: rm -f -- "lib/old.so".
    for (const auto& path : accepted(removals)) script += "rm -f -- \"" + path + "\"\n";
    // The script may delete its own file because the running bash holds it open. The trailing "&"
    // starts the program in the background, so the script can end without waiting for it.
    script += lines(
        {
            "",
            "log \"Cleaning up staging directory...\"",
            "rm -rf \"$STAGING\"",
            "rm -f \"$APP_DIR/_removals.json\"",
            "rm -f \"$APP_DIR/_apply_update.sh\"",
            "",
            "log \"Starting $EXE...\"",
            "\"$APP_DIR/$EXE\" &",
            "log \"Apply script finished\"",
            "exit 0",
        },
        "\n");
    return script;
}

std::string render_windows_apply_script(const std::vector<std::string>& removals) {
    static constexpr const char* kCrLf = "\r\n";
    // The wait goes by executable name, not process id: find sets errorlevel 1 once the listing no
    // longer holds the name, and the ping serves as a pause of about a second. "if errorlevel 1"
    // means 1 or higher. When xcopy fails, the jump to cleanup passes over the removals that are
    // appended next, so no old file is deleted after a failed copy.
    std::string script = lines(
        {
            "@echo off",
            "setlocal EnableDelayedExpansion",
            ":: Vardant update apply script (auto-generated, safe to delete)",
            ":: EXE, APP_DIR, STAGING and LOG come from the environment. They are read",
            ":: only as !NAME!, and never on either side of a pipe, whose commands",
            ":: cmd would parse again.",
            "",
            ">\"!LOG!\" echo [%date% %time%] Update apply script started",
            ">>\"!LOG!\" echo [%date% %time%] EXE=!EXE!",
            ">>\"!LOG!\" echo [%date% %time%] APP_DIR=!APP_DIR!",
            ">>\"!LOG!\" echo [%date% %time%] STAGING=!STAGING!",
            ">>\"!LOG!\" echo [%date% %time%] Waiting for process to close...",
            "",
            ":wait_loop",
            "tasklist /FI \"IMAGENAME eq !EXE!\" >\"!APP_DIR!\\_tasklist.tmp\" 2>NUL",
            "find /I \"!EXE!\" <\"!APP_DIR!\\_tasklist.tmp\" >NUL",
            "if errorlevel 1 goto wait_done",
            "ping -n 2 127.0.0.1 >NUL",
            "goto wait_loop",
            ":wait_done",
            "del /f /q \"!APP_DIR!\\_tasklist.tmp\" 2>NUL",
            ">>\"!LOG!\" echo [%date% %time%] Process closed",
            "",
            "cd /d \"!APP_DIR!\"",
            "",
            ">>\"!LOG!\" echo [%date% %time%] Copying files from staging...",
            "xcopy \"!STAGING!\\*\" \"!APP_DIR!\" /E /Y /Q /I >>\"!LOG!\" 2>&1",
            "if not errorlevel 1 goto copy_done",
            ">>\"!LOG!\" echo [%date% %time%] ERROR: xcopy failed with errorlevel !ERRORLEVEL!",
            "goto cleanup",
            ":copy_done",
            ">>\"!LOG!\" echo [%date% %time%] Copy complete",
            "",
        },
        kCrLf);
    for (auto path : accepted(removals)) {
        // Manifest paths use "/", which cmd's del would take for a switch. "data/old.json" is
        // written as "data\old.json", relative to the folder the script has changed into.
        std::replace(path.begin(), path.end(), '/', '\\');
        script += "if exist \"" + path + "\" del /f /q \"" + path + "\"" + kCrLf;
    }
    // The cleanup label has to come after the removals for the jump above to skip them. The
    // program is started on both routes. Deleting the script itself comes last, because cmd reads
    // a batch file from disk as it runs.
    script += lines(
        {
            "",
            ":cleanup",
            ">>\"!LOG!\" echo [%date% %time%] Cleaning up staging directory...",
            "if exist \"!STAGING!\" rmdir /s /q \"!STAGING!\"",
            "if exist \"!APP_DIR!\\_removals.json\" del /f /q \"!APP_DIR!\\_removals.json\"",
            "",
            ">>\"!LOG!\" echo [%date% %time%] Starting !EXE!...",
            "start \"\" \"!APP_DIR!\\!EXE!\"",
            ">>\"!LOG!\" echo [%date% %time%] Apply script finished",
            "",
            "del /f /q \"!APP_DIR!\\_apply_update.cmd\"",
        },
        kCrLf);
    return script;
}

}  // namespace vardant::updater
