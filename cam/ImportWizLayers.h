// The drawing-import wizard's first page: prepares the opened drawing for machining (blocks and
// splines exploded, duplicates removed, curves as chord polylines, centre points collected on a
// hidden layer), lists its layers to tick and asks the units of the file; on Next the ticked layers
// are copied into one result layer in millimetres.
#pragma once

#include "platform/devices/VecadControl.h"

#include <QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QGroupBox;
class TPathGenerator;

// Kind names of the entities a prepared drawing came from.
extern const char* const EntTypeStr[8]; // index by entity kind 1-7
extern const char* const ArcTypeStr[4]; // index by arc sub-type 1-3

class TUserDataList;

// What a prepared entity came from; its index + 1 is the entity's user data.
struct TUserData {
    TUserDataList* Owner = nullptr;
    std::string Name;
    int32_t hEntity = 0;
};

class TUserDataList {
public:
    // Appends an entry and gives its 1-based index.
    int32_t Add(const std::string& name, int32_t hEntity);
    // The entry of a 1-based index, nullptr for 0 or past the end.
    TUserData* Get(int32_t index);
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TUserData>> FItems;
};

// The entries of the prepared drawing, owned by the layers page while it exists.
extern TUserDataList* UserDataList;

struct TLayerObj {
    int32_t hLayer = 0;
    std::string Name;
    bool Selected = true;
};

struct TExplode {
    int32_t StartID = 0;
    int32_t Count = 0;
    bool ReExplode = false;
};
using TExplodes = std::vector<TExplode>;

class TIWLayers : public QFrame {
    Q_OBJECT
public:
    explicit TIWLayers(QWidget* parent = nullptr);
    ~TIWLayers() override;

    // Scale of inch files into millimetres.
    static constexpr double InchScale = 25.4;

    void SetVeCAD(dev::TVecadControl* Value) { FVeCAD = Value; }
    dev::TVecadControl* VeCAD() const { return FVeCAD; }
    void SetPathGen(TPathGenerator* Value) { FPathGen = Value; }
    void SetMetric(bool Value) { FMetric = Value; }
    bool Metric() const { return FMetric; }
    std::function<void(void* Sender)> OnReady;

    void Reset();
    // Opens the drawing when it is new; a drawing that cannot be opened is said so in one message.
    void SetFileName(const std::string& Value);
    const std::string& FileName() const { return FFileName; }
    void GetLayers();
    void BackTrack();
    void scalePoints(bool upscale);
    int32_t GetResultLayerID();
    int32_t GetCenterLayerID() const;
    void OrgLayersVis(bool Vis);
    // The user ticks or unticks the entry.
    void LayerListClickCheck(int32_t Index, bool Ticked);
    bool InchChosen() const;

    // The page's controls, for the form and for tests.
    QLabel* LabelInfo = nullptr;
    QListWidget* LayerList = nullptr;
    QGroupBox* RGMetric = nullptr;
    QRadioButton* RBMetric = nullptr;
    QRadioButton* RBInch = nullptr;
    QLabel* Image1 = nullptr;
    const std::vector<TLayerObj>& Layers() const { return FLayers; }

    static constexpr int32_t HelpContext = 903;

protected:
    void showEvent(QShowEvent* event) override;

private:
    dev::TVecad& Doc() { return FVeCAD->Document(); }
    void Ready(bool ready);
    void AddAmendLayerList(int32_t hLayer);
    void DoEntity(int32_t hEnt, int32_t hLayer, TExplodes& Exploded, int32_t hWork);
    void DoExplode(int32_t hEnt, int32_t kind, TExplodes& Exploded);
    void DoCaption(int32_t hEnt, const std::string& name);
    int32_t AddCenter(double x, double y, const std::string& name, int32_t hSource);
    void ExplodeReassemblePoly(int32_t hEnt, int32_t hLayer, int32_t hWork);
    void ItemChanged(QListWidgetItem* item);

    dev::TVecadControl* FVeCAD = nullptr;
    TPathGenerator* FPathGen = nullptr;
    std::string FFileName;
    int32_t hResultLayer = 0, hCenterLayer = 0;
    bool FMetric = true;
    std::vector<TLayerObj> FLayers;
    // What the preparation could not turn into geometry, by name, in the order first met.
    std::vector<std::pair<std::string, int32_t>> FLeftOut;
    void LeaveOut(int32_t hEnt, int32_t kind);
    std::unique_ptr<TUserDataList> FUserData;
    bool FFilling = false;
};
