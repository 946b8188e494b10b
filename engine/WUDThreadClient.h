// The interface of objects that the process-wide streaming thread serves on each wake-up.
#pragma once

class WUDThreadClient
{
public:
    // Called on the streaming thread: serve whatever sample reads are pending.
    virtual void service() = 0;

protected:
    // Clients are never deleted through this interface.
    ~WUDThreadClient() = default;
};
