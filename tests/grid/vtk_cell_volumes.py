"""Prints, as one JSON list, the volume of every cell of a legacy VTK
unstructured grid as VTK's own vtkCellSizeFilter measures it.

Run with Debian's interpreter (/usr/bin/python3), which sees python3-vtk9.
"""
import json
import sys

import vtk

reader = vtk.vtkUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.Update()
sizes = vtk.vtkCellSizeFilter()
sizes.SetInputConnection(reader.GetOutputPort())
sizes.ComputeVolumeOn()
sizes.Update()
volumes = sizes.GetOutput().GetCellData().GetArray("Volume")
print(json.dumps([volumes.GetValue(n) for n in range(volumes.GetNumberOfTuples())]))
