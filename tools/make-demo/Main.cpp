// qrv-make-demo: writes the demo instrument, synthesised by our own code, into a folder (the
// instrument library beside the plug-in, for scripts/demo). With --external it also writes the
// variant whose zones name WAV files, with its "Demo Samples" folder.
#include "DemoInstrument.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string folder;
    bool external = false;
    int folders = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--external") == 0)
        {
            external = true;
        }
        else
        {
            folder = argv[i];
            ++folders;
        }
    }
    if (folders != 1 || folder.empty())
    {
        std::fprintf(stderr, "usage: %s <output folder> [--external]\n", argv[0]);
        return 2;
    }
    if (!writeDemoInstrument(folder))
    {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), demoFileName);
        return 1;
    }
    if (external && !writeDemoInstrumentExternal(folder))
    {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), demoExternalFileName);
        return 1;
    }
    return 0;
}
