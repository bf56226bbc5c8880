#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "utils/PostedObject.h"
#include "worker/Request.h"

namespace testing_support {

// Stands in for the worker: keeps what the windows ask for, and answers as
// the worker would, when the test says so.
class FakeRequests final : public worker::RequestQueue {
public:
    struct Asked {
        worker::Request request;
        HWND replyTo = nullptr;
    };

    bool Submit(const worker::Request& request, HWND replyTo) override {
        if (!idle) {
            return false;
        }
        asked.push_back(Asked{request, replyTo});
        return true;
    }
    [[nodiscard]] bool IsIdle() const override { return idle; }

    // Posts the reply to the asked-for request `index`, with `record` as its result.
    bool Answer(size_t index, const services::TranslateData& record, bool worked = true) {
        worker::Reply reply;
        reply.record = record;
        reply.worked = worked;
        return AnswerWith(index, std::move(reply));
    }
    // Posts `reply` as the answer to the asked-for request `index`.
    bool AnswerWith(size_t index, worker::Reply reply) {
        reply.request = asked.at(index).request;
        return utils::PostOwned(asked.at(index).replyTo, worker::UWM_REQUEST_DONE,
                                std::make_unique<worker::Reply>(std::move(reply)));
    }

    bool idle = true;
    std::vector<Asked> asked;
};

} // namespace testing_support
