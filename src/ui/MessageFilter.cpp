#include "ui/MessageFilter.h"

#include <algorithm>
#include <vector>

namespace ui {
namespace {

std::vector<MessageFilter*>& Filters() {
    static std::vector<MessageFilter*> filters;
    return filters;
}

bool IsRegistered(const std::vector<MessageFilter*>& filters, MessageFilter* filter) {
    return std::find(filters.begin(), filters.end(), filter) != filters.end();
}

} // namespace

void RegisterMessageFilter(MessageFilter* filter) {
    auto& filters = Filters();
    if (filter != nullptr && !IsRegistered(filters, filter)) {
        filters.push_back(filter);
    }
}

void UnregisterMessageFilter(MessageFilter* filter) {
    auto& filters = Filters();
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

bool OfferToMessageFilters(MSG& message, HACCEL accelerators) {
    const auto& filters = Filters();
    if (filters.empty()) {
        return false;
    }
    // A filter can destroy its window (and so unregister) while handling the
    // message: walk a copy and skip whatever left the registry meanwhile.
    const std::vector<MessageFilter*> snapshot = filters;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (IsRegistered(filters, *it) && (*it)->FilterMessage(message, accelerators)) {
            return true;
        }
    }
    return false;
}

} // namespace ui
