#pragma once
#include "locale/Observer.h"

namespace locale {

// Told after another locale has been loaded; the observer re-reads its texts.
class LocaleObserver : public locale::Observer {
public:
    virtual void OnLocaleChanged() = 0;
};

} // namespace locale
