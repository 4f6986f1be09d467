#pragma once
// Undo records of overlay graphic operations: drawing graphics (taken back by
// removing them), deleting graphics (put back at the end of the list) and
// changing graphics in place (each re-reads the XML text it had before).
// Records carry a display name and a time stamp of the program's undo clock.
// Redo does nothing.

#include <cstdint>
#include <list>
#include <string>

#include "graphics/Graphic.h"

class CGraphicsLayer;
class CGraphicContainer;

class CUndoRedo
{
public:
    virtual ~CUndoRedo() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual std::int64_t GetTimeStamp() = 0;
    virtual void SetTimeStamp(std::int64_t stamp) = 0;
};

class COvgUndoRedo : public CUndoRedo
{
public:
    COvgUndoRedo(CGraphicsLayer* layer, CGraphicContainer* container) : layer(layer), container(container) {}
    void Redo() override {}
    std::string GetName() override { return name; }
    void SetName(const std::string& newName) override { name = newName; }
    std::int64_t GetTimeStamp() override { return timeStamp; }
    void SetTimeStamp(std::int64_t stamp) override { timeStamp = stamp; }
    virtual void AddGraphic(const TOVGGraphPtr& graphic) = 0;
    virtual int GetCount() = 0;

protected:
    std::int64_t timeStamp = 0;
    std::string name;
    CGraphicsLayer* layer;
    CGraphicContainer* container;
};

class COvgUndoRedoCreate : public COvgUndoRedo
{
public:
    using COvgUndoRedo::COvgUndoRedo;
    void Undo() override;
    void AddGraphic(const TOVGGraphPtr& graphic) override;
    int GetCount() override { return static_cast<int>(items.size()); }

private:
    std::list<TOVGGraphPtr> items;
};

class COvgUndoRedoDelete : public COvgUndoRedo
{
public:
    using COvgUndoRedo::COvgUndoRedo;
    void Undo() override;
    void AddGraphic(const TOVGGraphPtr& graphic) override;
    int GetCount() override { return static_cast<int>(items.size()); }

private:
    std::list<TOVGGraphPtr> items;
};

class COvgUndoRedoChange : public COvgUndoRedo
{
public:
    struct tUndoObject
    {
        TOVGGraphPtr graphic;
        std::string xmlText;
    };

    using COvgUndoRedo::COvgUndoRedo;
    void Undo() override;
    // Keeps the graphic with its XML text of now (call before the change).
    void AddGraphic(const TOVGGraphPtr& graphic) override;
    int GetCount() override { return static_cast<int>(objects.size()); }

private:
    std::list<tUndoObject> objects;
};
