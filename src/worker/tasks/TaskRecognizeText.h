#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Reads the text of the request's picture with its recognizer, then translates the text read as a given text
// is translated (the current service, the fallbacks). The reply's record holds the text read and its
// translation, or the recognizer's message when nothing was read.
class TaskRecognizeText final : public Task {
public:
    using Task::Task;
    void Execute() override;

private:
    // The recognizer's code; record.text holds the text read on success.
    services::ResultCode Recognize();
};

} // namespace windows::tasks
