// The library's lock classes: an abstract lockable base with a timed lock,
// the critical-section lock that implements it, and the scoped holder that
// every user takes a lock through.
#pragma once

#include "platform/os.h"

#include <cstdint>

class CQXGuardLock {
public:
    class CQXGuardBase {
    public:
        virtual ~CQXGuardBase() = default;
        // timeout in milliseconds; os::infinite waits without limit, 0 tries once.
        virtual bool lock(std::uint32_t timeout) = 0;
        virtual bool unlock() = 0;

    protected:
        CQXGuardBase() = default;
        CQXGuardBase(const CQXGuardBase&) = default;
        CQXGuardBase& operator=(const CQXGuardBase&) = default;
    };

    CQXGuardLock(CQXGuardBase& base, std::uint32_t timeout);
    // Tries `spins` times, the processor told between tries that this is a
    // wait (no system call), before it waits as `timeout` says: a holder that
    // leaves within that spin costs no sleep.
    CQXGuardLock(CQXGuardBase& base, std::uint32_t spins, std::uint32_t timeout);
    virtual ~CQXGuardLock();

    CQXGuardLock(const CQXGuardLock&) = delete;
    CQXGuardLock& operator=(const CQXGuardLock&) = delete;

    bool isObtained() const { return obtained; }

private:
    CQXGuardBase* base;
    bool obtained;
};

class CQXFastGuard final : public CQXGuardLock::CQXGuardBase {
public:
    CQXFastGuard();
    ~CQXFastGuard() override;

    CQXFastGuard(const CQXFastGuard&) = delete;
    CQXFastGuard& operator=(const CQXFastGuard&) = delete;

    bool lock(std::uint32_t timeout) override;
    bool unlock() override;

private:
    bool timedLock(std::uint32_t timeout);

    os::CriticalSection criticalSection;
};
