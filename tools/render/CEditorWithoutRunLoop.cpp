#include "CEditorWithoutRunLoop.h"

// The SDK's interfaces, which the framework's hosting compiles in, under its warning settings.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
using namespace Steinberg;

// The framework's hosting enlarges a view smaller than this; so does this frame.
constexpr int smallestSide = 10;

bool sameId(const TUID a, const TUID b)
{
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

// The host application the controller is given: a name, and nothing to make.
class CHostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        juce::String("qrv-render")
            .copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(name), sizeof(Vst::String128));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance(TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (sameId(iid, FUnknown::iid) || sameId(iid, Vst::IHostApplication::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Lives as long as the process.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

CHostApplication hostApplication;

// The bundle's module, found from the hosted component's own code (its table of functions lies in
// the module): the hosting has loaded it, so this takes one more reference to it, for its factory.
class CPluginModule
{
public:
    explicit CPluginModule(const void* code)
    {
        Dl_info info{};
        if (dladdr(code, &info) == 0 || info.dli_fname == nullptr)
            return;
        handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr)
            return;
        using GetFactory = IPluginFactory*(PLUGIN_API*)();
        if (auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory")))
            factory = getFactory();
    }

    ~CPluginModule()
    {
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
            dlclose(handle);
    }

    CPluginModule(const CPluginModule&) = delete;
    CPluginModule& operator=(const CPluginModule&) = delete;

    IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;
};

// An edit controller of the render host's own for the hosted component, connected to it one way:
// the component keeps the hosting's controller as its own, as it keeps the first it is given.
struct COwnController
{
    std::unique_ptr<CPluginModule> module;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> link;
    IPtr<Vst::IConnectionPoint> component;
    bool initialised = false;

    ~COwnController()
    {
        if (link != nullptr && component != nullptr)
            link->disconnect(component);
        if (initialised)
            controller->terminate();
    }
};

Vst::IComponent* hostedComponent(juce::AudioPluginInstance& instance)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } finder;
    instance.getExtensions(finder);
    return finder.component;
}

std::unique_ptr<COwnController> makeController(juce::AudioPluginInstance& instance, juce::String& error)
{
    auto* component = hostedComponent(instance);
    if (component == nullptr)
    {
        error = "the plug-in is not a VST3 plug-in";
        return {};
    }
    TUID controllerId{};
    if (component->getControllerClassId(controllerId) != kResultOk)
    {
        error = "the plug-in names no edit controller";
        return {};
    }
    auto own = std::make_unique<COwnController>();
    own->module = std::make_unique<CPluginModule>(*reinterpret_cast<void* const*>(component));
    if (own->module->factory == nullptr)
    {
        error = "cannot reach the plug-in's factory";
        return {};
    }
    void* made = nullptr;
    if (own->module->factory->createInstance(controllerId, Vst::IEditController::iid, &made) != kResultOk ||
        made == nullptr)
    {
        error = "the plug-in's factory makes no edit controller";
        return {};
    }
    own->controller = owned(static_cast<Vst::IEditController*>(made));
    own->initialised = own->controller->initialize(&hostApplication) == kResultOk;
    own->link = FUnknownPtr<Vst::IConnectionPoint>(own->controller);
    own->component = FUnknownPtr<Vst::IConnectionPoint>(component);
    if (!own->initialised || own->link == nullptr || own->component == nullptr ||
        own->link->connect(own->component) != kResultOk)
    {
        error = "the plug-in's edit controller cannot be connected to its component";
        return {};
    }
    return own;
}

// The frame: it answers for itself alone, no run loop among what it offers. A view attached to it
// may call it from a thread of the plug-in's own; the host's windows change on the message thread.
class CEditorWithoutRunLoop : public juce::AudioProcessorEditor, private IPlugFrame
{
public:
    CEditorWithoutRunLoop(juce::AudioPluginInstance& instance, std::unique_ptr<COwnController> own,
                          IPtr<IPlugView> shown)
        : juce::AudioProcessorEditor(instance), controller(std::move(own)), view(std::move(shown))
    {
        setOpaque(true);
        view->setFrame(this);
        ViewRect size;
        if (view->getSize(&size) == kResultOk)
            follow(size);
        else
            setSize(smallestSide, smallestSide);
    }

    ~CEditorWithoutRunLoop() override
    {
        embedded.removeClient();
        if (attached)
            view->removed();
        view->setFrame(nullptr);
        view = nullptr;
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void resized() override { embedded.setBounds(getLocalBounds()); }

    // Attached once the window it shows in is on the desktop, as the framework's hosting does.
    void parentHierarchyChanged() override
    {
        if (attached || getPeer() == nullptr)
            return;
        addAndMakeVisible(embedded);
        const auto window = static_cast<juce::pointer_sized_int>(embedded.getHostWindowID());
        attached =
            view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) == kResultOk;
        ViewRect size;
        if (view->getSize(&size) == kResultOk)
            follow(size);
    }

private:
    tresult PLUGIN_API resizeView(IPlugView* incoming, ViewRect* newSize) override
    {
        if (incoming != view.get() || newSize == nullptr)
            return kInvalidArgument;
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            resizeTo(*newSize);
            return kResultTrue;
        }
        // Created on the message thread, so that only its copies are made here.
        juce::MessageManager::callAsync(
            [editor = self, size = *newSize]
            {
                if (editor != nullptr)
                    editor->resizeTo(size);
            });
        return kResultTrue;
    }

    // As the framework's hosting does, the size taken is confirmed to the view; not again from
    // within the view's own answer to that.
    void resizeTo(ViewRect size)
    {
        follow(size);
        if (confirming)
            return;
        const juce::ScopedValueSetter<bool> once(confirming, true);
        ViewRect confirmed{0, 0, getWidth(), getHeight()};
        view->onSize(&confirmed);
    }

    void follow(const ViewRect& size)
    {
        setSize(juce::jmax(smallestSide, static_cast<int>(size.getWidth())),
                juce::jmax(smallestSide, static_cast<int>(size.getHeight())));
        embedded.updateEmbeddedBounds();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (sameId(iid, FUnknown::iid) || sameId(iid, IPlugFrame::iid))
        {
            *object = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Owned by the editor, which outlives the view's use of it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::unique_ptr<COwnController> controller;
    IPtr<IPlugView> view;
    juce::XEmbedComponent embedded{true, false};
    const juce::Component::SafePointer<CEditorWithoutRunLoop> self{this};
    bool attached = false;
    bool confirming = false;
};
} // namespace

std::unique_ptr<juce::AudioProcessorEditor> CMakeEditorWithoutRunLoop(juce::AudioPluginInstance& instance,
                                                                      juce::String& error)
{
    auto own = makeController(instance, error);
    if (own == nullptr)
        return {};
    auto* made = own->controller->createView(Vst::ViewType::kEditor);
    if (made == nullptr)
    {
        error = "the plug-in has no editor";
        return {};
    }
    return std::make_unique<CEditorWithoutRunLoop>(instance, std::move(own), owned(made));
}
