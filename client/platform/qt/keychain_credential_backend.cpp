/*
 * Turns the asynchronous QtKeychain jobs into blocking calls that return a status, an error text
 * and, for reads, the secret. Each operation passes run_job a setup step and a finish step; both
 * run on the credential-store thread, while the caller waits on a future. The finish step maps the
 * job's error to the result type and fulfils the promise.
 */
#include "client/platform/qt/keychain_credential_backend.h"

#include <qt6keychain/keychain.h>

#include <QString>

#include <future>
#include <memory>

#include "client/platform/qt/keychain_thread.h"

namespace vardant::platform {

namespace {

// Only a missing entry is told apart; other errors, such as denied access or no store at all,
// become `failed`.
CredentialStatus status_of(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return CredentialStatus::ok;
        case QKeychain::EntryNotFound:
            return CredentialStatus::not_found;
        default:
            return CredentialStatus::failed;
    }
}

// Falls back to the numeric error code, so a failed job never yields an empty text.
std::string error_text(const QKeychain::Job& job) {
    const std::string text = job.errorString().toStdString();
    return text.empty() ? "Credential store error " + std::to_string(static_cast<int>(job.error())) : text;
}

// Runs one job of `JobType` for the entry on the credential-store thread,
// after `setup`, and waits for what `finish` makes of it.
template <class JobType, class Result, class Setup, class Finish>
Result run_job(std::chrono::milliseconds wait, const std::string& service, const std::string& account,
               Setup setup, Finish finish, Result failure) {
    // Shared with the posted task, because a job may finish after the caller has given up and
    // still needs a promise to fulfil.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    const QString qt_service = QString::fromStdString(service);
    const QString key = QString::fromStdString(account);
    const bool posted = KeychainThread::instance().post([promise, qt_service, key, setup, finish] {
        // Created inside the task so that the job belongs to the thread whose loop delivers its
        // signals; it deletes itself once finished.
        auto* job = new JobType(qt_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        setup(*job);
        // Connected before start(), so the result cannot arrive unobserved.
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [promise, finish](QKeychain::Job* done) { promise->set_value(finish(*done)); });
        job->start();
    });
    if (!posted) {
        failure.error = "The credential store needs a running Qt application";
        return failure;
    }
    // Running out of time ends the wait, not the job: a write reported as failed here may still
    // reach the store later.
    if (future.wait_for(wait) != std::future_status::ready) {
        failure.error = "The credential store did not answer in time";
        return failure;
    }
    return future.get();
}

}  // namespace

KeychainCredentialBackend::KeychainCredentialBackend(std::chrono::milliseconds wait) : wait_(wait) {}

CredentialRead KeychainCredentialBackend::read(const std::string& service, const std::string& account) {
    return run_job<QKeychain::ReadPasswordJob>(
        wait_, service, account, [](QKeychain::ReadPasswordJob&) {},
        [](QKeychain::Job& job) {
            CredentialRead result;
            result.status = status_of(job.error());
            if (result.status == CredentialStatus::ok) {
                // The cast holds because run_job hands `finish` the very job it created as
                // JobType.
                result.secret = static_cast<QKeychain::ReadPasswordJob&>(job).textData().toStdString();
            } else {
                result.error = error_text(job);
            }
            return result;
        },
        CredentialRead{CredentialStatus::failed, {}, {}});
}

CredentialResult KeychainCredentialBackend::write(const std::string& service, const std::string& account,
                                                  const std::string& secret) {
    // Copied into the setup step by value, since the task may run after this call has returned.
    // The secret is taken as UTF-8 text.
    const QString text = QString::fromStdString(secret);
    return run_job<QKeychain::WritePasswordJob>(
        wait_, service, account, [text](QKeychain::WritePasswordJob& job) { job.setTextData(text); },
        [](QKeychain::Job& job) {
            // A write has no "not found": anything but success is a failure.
            if (job.error() == QKeychain::NoError) return CredentialResult{};
            return CredentialResult{CredentialStatus::failed, error_text(job)};
        },
        CredentialResult{CredentialStatus::failed, {}});
}

CredentialResult KeychainCredentialBackend::remove(const std::string& service, const std::string& account) {
    return run_job<QKeychain::DeletePasswordJob>(
        wait_, service, account, [](QKeychain::DeletePasswordJob&) {},
        [](QKeychain::Job& job) {
            // Removing an absent entry reports not_found with an error text, leaving the caller to
            // decide whether that matters.
            const CredentialStatus status = status_of(job.error());
            return CredentialResult{status, status == CredentialStatus::ok ? std::string{} : error_text(job)};
        },
        CredentialResult{CredentialStatus::failed, {}});
}

}  // namespace vardant::platform
