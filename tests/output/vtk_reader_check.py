"""Reads a legacy VTK file with VTK's own vtkUnstructuredGridReader and prints
what the reader saw as one JSON object on standard output:

  {"errors": [...],                      messages the reader raised
   "points": [[x, y, z], ...],
   "cells": [{"type": t, "points": [...]}, ...],
   "field": {"TIME": [...]},             field data arrays
   "cell_arrays": {"name": [...], ...}}  cell data arrays, in file order

Run with Debian's interpreter (/usr/bin/python3), which sees python3-vtk9.
"""
import json
import sys

import vtk


def read(path):
    errors = []

    def on_message(caller, event):
        errors.append(event)

    # Collect the reader's complaints instead of printing them.
    output_window = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(output_window)

    reader = vtk.vtkUnstructuredGridReader()
    reader.AddObserver("ErrorEvent", on_message)
    reader.AddObserver("WarningEvent", on_message)
    reader.SetFileName(path)
    reader.ReadAllScalarsOn()
    reader.ReadAllFieldsOn()
    reader.Update()
    text = output_window.GetOutput()
    if text.strip():
        errors.append(text.strip())

    grid = reader.GetOutput()
    points = grid.GetPoints()
    result = {
        "errors": errors,
        "points": [list(points.GetPoint(n)) for n in range(points.GetNumberOfPoints())]
        if points is not None
        else [],
        "cells": [],
        "field": {},
        "cell_arrays": {},
    }
    for c in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(c)
        ids = cell.GetPointIds()
        result["cells"].append(
            {
                "type": grid.GetCellType(c),
                "points": [ids.GetId(n) for n in range(ids.GetNumberOfIds())],
            }
        )
    field = grid.GetFieldData()
    for a in range(field.GetNumberOfArrays()):
        array = field.GetAbstractArray(a)
        result["field"][array.GetName()] = [
            array.GetVariantValue(n).ToDouble() for n in range(array.GetNumberOfValues())
        ]
    data = grid.GetCellData()
    for a in range(data.GetNumberOfArrays()):
        array = data.GetArray(a)
        result["cell_arrays"][array.GetName()] = [
            array.GetValue(n) for n in range(array.GetNumberOfTuples())
        ]
    return result


if __name__ == "__main__":
    print(json.dumps(read(sys.argv[1])))
