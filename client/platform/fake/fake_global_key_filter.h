#pragma once
// A key filter for tests: the test plays the catcher's thread by calling
// press() from a thread of its own.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/platform/global_key_filter.h"

namespace vardant::platform {

class FakeGlobalKeyFilter : public GlobalKeyFilter {
public:
    void install(std::vector<std::string> ctrl_keys, KeyFilterFn filter) override;
    void remove() noexcept override;

    // The next install throws std::runtime_error(reason).
    void refuse(std::string reason);
    // Runs the installed filter on the calling thread; nothing when none is installed.
    std::optional<KeyVerdict> press(const KeyEvent& event);
    bool installed() const;
    // "install f,m,e,n", "remove".
    std::vector<std::string> calls() const;

private:
    mutable std::mutex mutex_;
    KeyFilterFn filter_;
    std::optional<std::string> refusal_;
    std::vector<std::string> calls_;
};

}  // namespace vardant::platform
