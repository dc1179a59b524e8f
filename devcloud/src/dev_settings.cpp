#include "dev_settings.h"

namespace devcloud {

DevSettings default_dev_settings(bool test_controls) {
    DevSettings d;
    // Tests want results at once; an ordinary run keeps the app's polling path exercised.
    d.job_defaults.timing = test_controls ? "instant" : "polls";
    d.job_defaults.polls = 1;
    return d;
}

}  // namespace devcloud
