// What the main program sets up once the grid is built: the state arrays of
// the active models and the VTK writer's grid. The grid code numbers blocks
// and computes geometry only; choosing which model's state to size, and
// handing the grid to a writer, happen here beside the other dispatchers.
#pragma once

namespace fimres {

// Which state a black-oil case ("BOM") is sized for. A fresh black-oil run,
// and one resumed from a restart file written on the pseudo-compositional
// route (tag flowmodel=CMP), runs as a compositional case with two
// pseudo-components; a run resumed from a file written by the black-oil
// equations (tag flowmodel=BOM, or a blank tag line) keeps those equations.
// The driver reads the restart file's tag before sizing and says which.
enum class BlackOilSizing {
  pseudo_compositional,  // pcmp_dim_variables, then the compositional state
  black_oil_equations,   // bom_dim_variables: three unknowns per block
};

// Sizes and zeroes the state of the active models after dim_variables has
// sized the grid: the flow model's, the add-ons', the species' and the
// energy balance's. `black_oil` matters only for flowmodel "BOM".
// reads: sha.flowmodel, sha.nf, sha.nfunit, sha.nwells, the models' active switches
// writes: the models' state arrays (cmp_variables, bom_variables, htm_variables, ...)
void size_model_state(BlackOilSizing black_oil = BlackOilSizing::pseudo_compositional);

// Hands the numbered grid to the VTK writer: the cell number of every padded
// position, then the grid lines in work units ("CART", "CORE", "RADIAL").
// reads: sha.idm, sha.meshtype, sha.ldx, sha.ldy, sha.ldz, sha.ri, sha.lengconv
void configure_vtk_grid();

}  // namespace fimres
