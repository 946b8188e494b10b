// The interface of objects that the process-wide streaming thread serves on every wake-up. The
// instrument implements it to fill the chunk buffers of its streaming voices.
#pragma once

class WUDThreadClient
{
public:
    // Runs on the streaming thread; must not wait on anything the audio thread holds.
    virtual void service() = 0;

protected:
    // Clients are never deleted through this interface.
    ~WUDThreadClient() = default;
};
