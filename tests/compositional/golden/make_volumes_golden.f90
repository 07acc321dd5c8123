! Expected "INITIAL VOLUMES IN PLACE" reports of
! tests/compositional/cmp_volumes_in_place_test.cpp, written with gfortran's
! own list-directed output and edit descriptors from the report's layout: a
! free-format line for each heading (one leading blank), the phase lines in
! the fixed layout (5 blanks, "==", 6 blanks, the phase name cut to 5
! characters, 12 blanks, F15.3, 14 blanks, F15.3, 9 blanks, "=="). Both
! columns are divided by the liquid standard-volume factor of the unit
! system (m3 per bbl, per m3, per cm3). It shares no code with fimres.
!
! Regenerate the files with
!   cd tests/compositional/golden && gfortran make_volumes_golden.f90 -o /tmp/make_volumes_golden && /tmp/make_volumes_golden
program make_volumes_golden
  implicit none
  ! Volumes in place, m3: at standard conditions, at reservoir conditions.
  real(8), parameter :: sc(3) = [1.0d0, 12345.678d0, 0.5d0]
  real(8), parameter :: rc(3) = [1.0d0, 2345.6789d0, 98.7654321d0]
  character(len=14), parameter :: ph(3) = ['OIL           ', 'GAS           ', 'WAT           ']

  call report('volumes_in_place_FIELD.txt', &
              '    ==      NAME                 [bbl]                  [bbl]           ==', &
              0.15898723900318146d0)
  call report('volumes_in_place_SI.txt', &
              '    ==      NAME                 [m3]                    [m3]            ==', 1.0d0)
  call report('volumes_in_place_LAB.txt', &
              '    ==      NAME                 [cm3]                  [cm3]           ==', 1.0d-6)

contains

  subroutine report(file, units_line, qlscconv)
    character(len=*), intent(in) :: file, units_line
    real(8), intent(in) :: qlscconv
    integer :: j
    open (10, file=file, status='replace', action='write')
    write (10, *) ''
    write (10, *) '    ======================= INITIAL VOLUMES IN PLACE ====================='
    write (10, *) ''
    write (10, *) '    ==      PHASE             VOLUME(SC)             VOLUME(RC)         =='
    write (10, *) units_line
    do j = 1, 3
      write (10, '(A13,A5,12X,F15.3,14X,F15.3,9X,A2)') '     ==      ', ph(j) (1:5), &
        sc(j)/qlscconv, rc(j)/qlscconv, '=='
    end do
    write (10, *) '    ======================================================================'
    close (10)
  end subroutine report

end program make_volumes_golden
