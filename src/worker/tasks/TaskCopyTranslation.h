#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the selection and puts the translation on the clipboard. A failure leaves the clipboard as the
// user had it; its message goes back in the reply.
class TaskCopyTranslation final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
