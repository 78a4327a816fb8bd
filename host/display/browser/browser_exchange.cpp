#include "host/display/browser/browser_exchange.h"

namespace host {

void BrowserExchange::publish(std::shared_ptr<const BrowserFrame> frame) {
    std::shared_ptr<const BrowserFrame> old;
    std::lock_guard lock(mutex_);
    old.swap(latest_); // the old frame is let go outside the lock, if it was the last holder
    latest_ = std::move(frame);
}

void BrowserExchange::takeKeys(std::vector<PageKey>& keys) {
    keys.clear();
    std::lock_guard lock(mutex_);
    keys.swap(keys_);
    hostKeys_ = 0;
}

std::shared_ptr<const BrowserFrame> BrowserExchange::latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void BrowserExchange::addKey(const PageKey& key) {
    std::lock_guard lock(mutex_);
    const bool host = key.key.hostKey.has_value();
    if (host ? hostKeys_ < MAX_WAITING_HOST_KEYS : keys_.size() - hostKeys_ < MAX_WAITING_KEYS) {
        keys_.push_back(key);
        hostKeys_ += host;
    }
}

} // namespace host
