// TfrmTransformations: the coordinate transformations in force (rotation, scaling, mirroring).
#pragma once

#include "core/data_types.h"

#include <QWidget>

class QLabel;

class TfrmTransformations : public QWidget {
public:
    explicit TfrmTransformations(QWidget* Parent);
    // Shows the panels of the transforms with their values in Units.
    void SetTransforms(const TTransforms& Transforms, const TTransformationData& Data, TUnits Units);

    QWidget* Rotation = nullptr;
    QWidget* Scaling = nullptr;
    QWidget* Mirror = nullptr;
    QLabel* MirrorX = nullptr;
    QLabel* MirrorY = nullptr;
    // Rotation X, Y, Z, angle; scaling X, Y, Z, I, J, K.
    QLabel* RotValues[4] = {};
    QLabel* ScaleValues[6] = {};
};
