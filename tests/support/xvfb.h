#pragma once
// A private X server for tests that need a real display. Xvfb picks a free
// display number itself (-displayfd), so parallel tests never collide.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace vardant::test {

class Xvfb {
public:
    // Starts the server and waits until it accepts connections; throws
    // std::runtime_error when it does not within `deadline`.
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit Xvfb(std::chrono::milliseconds deadline = std::chrono::seconds(20),
                  const std::string& screen = "1280x1024x24");
    ~Xvfb();  // stops the server and reaps it
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The value for DISPLAY, e.g. ":7".
    const std::string& display() const { return display_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace vardant::test
