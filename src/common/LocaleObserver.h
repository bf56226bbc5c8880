#pragma once
#include "common/Observer.h"

namespace common {

// Told after another locale has been loaded; the observer re-reads its texts.
class LocaleObserver : public Observer {
public:
    virtual void OnLocaleChanged() = 0;
};

} // namespace common
