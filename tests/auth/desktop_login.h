#pragma once
// Sign-in through the real Qt opener, as the program runs it: login() on a
// worker while this (the GUI) thread runs its events, which the opener needs
// to reach the desktop.
#include <QCoreApplication>

#include <atomic>
#include <chrono>

#include "client/auth/oauth_client.h"
#include "client/core/thread.h"

namespace vardant::test {

// 1: signed in, 0: failed, -1: still running after 90 s.
inline int login_with_desktop_events(auth::OAuthClient& client) {
    std::atomic<int> result{-1};
    auto worker = start_thread("login-worker", [&] { result = client.login() ? 1 : 0; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (result == -1 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    worker.join();
    return result;
}

}  // namespace vardant::test
