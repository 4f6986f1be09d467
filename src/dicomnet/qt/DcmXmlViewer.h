#pragma once
// The DICOM data tree viewer: a QTreeWidget that shows the nodes of
// dicomnet/DcmXmlViewerModel.h with their texts, icons and colours and
// forwards mouse, menu and drag and drop actions to the model.

#include <QIcon>
#include <QTreeWidget>
#include <memory>

#include "dicomnet/DcmXmlViewerModel.h"

class QMenu;

class TDcmXmlViewer : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDcmXmlViewer(QWidget* parent = nullptr);
    ~TDcmXmlViewer() override;

    TDcmXmlViewerModel& Model() { return *ModelPtr; }
    void SetXml(const std::string& xml) { ModelPtr->SetXml(xml); }
    std::string GetXml() const { return ModelPtr->GetXml(); }

    // The node of an item and the item of a node.
    TDcmXmlViewerNode* NodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TDcmXmlViewerNode* node) const;
    // The nine 16x16 icons: node type + 0 normal, 3 deleted, 6 overridden.
    static const QIcon& NodeIcon(int index);
    static QImage NodeIconImage(int index);
    // The menu built for the context node (visible actions in menu order).
    QMenu* GetMenu() const { return Menu; }
    void PrepareMenu();
    // Rebuilds all items from the model (keeps expanded nodes expanded).
    void Rebuild();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddItems(QTreeWidgetItem* parent, const TDcmXmlViewerNode* node, const std::vector<const void*>& expanded);
    void RefreshColours();

    std::unique_ptr<TDcmXmlViewerModel> ModelPtr;
    QMenu* Menu = nullptr;
    std::vector<QAction*> MenuActions;
};
