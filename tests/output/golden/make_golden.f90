! Expected result files of the compositional test case of
! tests/output/output_fixture.hpp right after the result-file set-up (the
! heads and the initial-state records), written with gfortran's own edit
! descriptors and list-directed output from the documented layouts. It does
! not share any code with fimres, so the comparison in
! tests/output/output_files_test.cpp checks fimres's rendering of every
! head against an independent one. The files were checked by eye against the
! documented layouts once.
!
! Regenerate the files of cmp_fixture/ with
!   cd tests/output/golden/cmp_fixture && gfortran ../make_golden.f90 -o /tmp/make_golden && /tmp/make_golden
program make_golden
  implicit none
  real(8), parameter :: lengconv = 0.30480000376701355d0
  real(8), parameter :: presconv = 14.50377368927002d0
  real(8), parameter :: timeconv = 86400d0
  character(len=1), parameter :: tab = char(9)
  integer, parameter :: nb = 5
  integer :: idv(nb) = [27, 28, 29, 32, 33]
  integer :: lib(5, 4, 3)
  real(8) :: ldx(5), ldy(4), ldz(3), lcx(5), lcy(4), lcz(5, 4, 3)
  real(8) :: pres(60), sat(3, 60), timp(3)
  character(len=14) :: phases(3) = ['OIL           ', 'GAS           ', 'WAT           ']
  character(len=10) :: outres(2) = ['PRES      ', 'SAT       ']
  character(len=10) :: outwell(2) = ['BHFP      ', 'CMRATE    ']
  integer :: u, i, j, k, c, n

  ! ---- The case, with the fixture's arithmetic
  ldx = 0; ldy = 0; ldz = 0; lcx = 0; lcy = 0
  do i = 2, 4
    ldx(i) = 100d0 * lengconv
    lcx(i) = (100d0 * i - 150d0) * lengconv
  end do
  do j = 2, 3
    ldy(j) = 50d0 * lengconv
    lcy(j) = (50d0 * j - 75d0) * lengconv
  end do
  ldz(2) = 20d0 * lengconv
  do k = 1, 3
    do j = 1, 4
      do i = 1, 5
        lcz(i, j, k) = (5000d0 + 10d0 * i + j) * lengconv
        lib(i, j, k) = 0
        if (i >= 2 .and. i <= 4 .and. j >= 2 .and. j <= 3 .and. k == 2) lib(i, j, k) = 1
      end do
    end do
  end do
  lib(4, 3, 2) = 0
  do c = 1, 60
    pres(c) = 200d0 + 0.25d0 * c
    sat(1, c) = 0.5d0 + 0.001d0 * c
    sat(2, c) = 0.2d0
    sat(3, c) = 0.3d0 - 0.001d0 * c
  end do
  timp = [0d0, 10d0 * timeconv, 20d0 * timeconv]

  ! ---- Tolerances log
  open (newunit=u, file='Tolerances.log', status='replace')
  call banner(u, 'Tolerances Summary')
  write (u, '(A)') repeat(' ', 139)
  call tolerance_heads(u)
  close (u)

  ! ---- Solver log, compositional heads right-aligned in 141 bytes
  open (newunit=u, file='Solver.log', status='replace')
  call banner(u, 'Time Step Summary')
  write (u, '(A)') repeat(' ', 139)
  write (u, '(A141)') '  '//repeat('=', 137)
  write (u, '(A141)') '  =='//repeat(' ', 59)//'SUMMARY'//repeat(' ', 67)//'=='
  write (u, '(A141)') '  '//repeat('=', 137)
  write (u, '(A141)') '  ==     TIME      TIME         Dt       Cut   Newt   Solv      TOL          IMB  ' &
    //'        IEB        DPMAX     DMOLMAX     DTEMPMAX       =='
  write (u, '(A141)') '   ==     STEP     [Days]      [Days]     [-]    It     It       [-]          [%]   ' &
    //'       [%]        [psi]       [-]         ['//char(194)//char(176)//'F]         =='
  write (u, '(A141)') '  '//repeat('=', 137)
  write (u, '(A141)') ''
  close (u)

  ! ---- Config listing
  open (newunit=u, file='Config.dat', status='replace')
  write (u, *) ''
  write (u, *) ' MESHTYPE       ', 'CART                '
  write (u, *) ' WORKUNITS      ', 'FIELD               '
  write (u, *) ''
  write (u, *) ' Nx ', 3
  write (u, *) ' Ny ', 2
  write (u, *) ' Nz ', 1
  write (u, *) ''
  write (u, *) ' NTImp', 3
  write (u, *) ' NOUTR', 2
  write (u, *) ' NOUTW', 2
  write (u, *) ''
  write (u, *) ''
  write (u, *) ' DI '
  call reals(u, ldx(2:4) / lengconv)
  write (u, *) ''
  write (u, *) ' DJ '
  call reals(u, ldy(2:3) / lengconv)
  write (u, *) ''
  write (u, *) ' DK '
  call reals(u, ldz(2:2) / lengconv)
  write (u, *) ''
  write (u, *) ' X - Coordinate '
  call reals(u, lcx(2:4) / lengconv)
  write (u, *) ''
  write (u, *) ' Y - Coordinate '
  call reals(u, lcy(2:3) / lengconv)
  write (u, *) ''
  write (u, *) ' Z - Coordinate '
  call reals(u, [(((lcz(i, j, k) / lengconv, i = 2, 4), j = 2, 3), k = 2, 2)])
  write (u, *) ''
  write (u, *) ' ACTBLOCKS '
  n = 0
  do k = 2, 2
    do j = 2, 3
      do i = 2, 4
        n = n + 1
        write (u, '(4X, I1)', advance='no') lib(i, j, k)
      end do
    end do
  end do
  if (n <= 3) write (u, *) ''
  write (u, *) ''
  write (u, *) ''
  write (u, *) ' PRINT TIMES '
  call reals(u, timp / timeconv)
  write (u, *) ''
  write (u, *) ' PRINT OUTRES '
  do n = 1, 2
    write (u, '(2X, A10)', advance='no') outres(n)
  end do
  write (u, *) ''
  write (u, *) ''
  write (u, *) ' PRINT OUTWELL '
  do n = 1, 2
    write (u, '(2X, A10)', advance='no') outwell(n)
  end do
  write (u, *) ''
  write (u, *) ''
  close (u)

  ! ---- Well files and the summary of all wells
  do n = 1, 3
    if (n == 3) then
      open (newunit=u, file='Wells_KVR.txt', status='replace')
    else
      open (newunit=u, file='Well_'//char(48 + n)//'.txt', status='replace')
    end if
    write (u, '(A)', advance='no') '  TIME'//tab//'BHFP      '//tab//'RATE_C1'//tab//'RATE_C4' &
      //tab//'RATE_Water'//tab
    if (n == 3) write (u, '(A)', advance='no') '  TYPE'//tab
    write (u, '(A)') ''
    close (u)
  end do

  ! ---- Perforation tables: the largest perforation count is 2
  do n = 1, 2
    open (newunit=u, file='WellPer_'//char(48 + n)//'.txt', status='replace')
    write (u, '(A)') '  TIME'//tab//'PER_1   '//tab//'PER_2   '//tab
    close (u)
    open (newunit=u, file='WellPSat_'//char(48 + n)//'.txt', status='replace')
    write (u, '(A)') '  TIME'//tab//'PER_1   '//tab//'PER_2   '//tab
    close (u)
  end do

  ! ---- Output file: the initial state, pressures in psi, then saturations
  open (newunit=u, file='Output.dat', status='replace')
  call record(u, pres, presconv)
  do j = 1, 3
    call record(u, sat(j, :), 1d0)
  end do
  close (u)

  ! ---- Per-keyword files: head, then the initial record at time 0
  call field_file('PRES.txt', pres, presconv)
  do j = 1, 3
    call field_file('SAT'//trim(phases(j))//'.txt', sat(j, :), 1d0)
  end do

  ! ---- Progress file
  open (newunit=u, file='Percentage.dat', status='replace')
  write (u, '(A)') ' 0'
  close (u)

contains

  function framed(text, lead) result(line)
    character(*), intent(in) :: text
    integer, intent(in) :: lead
    character(len=139) :: line
    character(len=124) :: field
    field = repeat(' ', lead)//text
    line = repeat(' ', 6)//'=='//field//'=='//repeat(' ', 5)
  end function

  function centred(text) result(line)
    character(*), intent(in) :: text
    character(len=139) :: line
    line = framed(text, (124 - len(text)) / 2)
  end function

  function rule() result(line)
    character(len=139) :: line
    line = repeat(' ', 6)//repeat('=', 128)//repeat(' ', 5)
  end function

  subroutine banner(u, title)
    integer, intent(in) :: u
    character(*), intent(in) :: title
    write (u, '(A)') repeat(' ', 139)
    write (u, '(A)') rule()
    write (u, '(A)') rule()
    write (u, '(A)') framed('', 0)
    write (u, '(A)') centred('FIMRES  Version 0.1')
    write (u, '(A)') framed('Fully Implicit Reservoir Simulator', 45)
    write (u, '(A)') framed('', 0)
    write (u, '(A)') centred('Grupo de Investigacion Korvel')
    write (u, '(A)') centred('en Flujo Subterraneo')
    write (u, '(A)') centred('Instituto Veltrano de Ciencias')
    write (u, '(A)') centred('Sede Arvoral')
    write (u, '(A)') framed('', 0)
    write (u, '(A)') framed(title, 54)
    write (u, '(A)') framed('', 0)
    write (u, '(A)') rule()
    write (u, "( A43,'   ',i4,'-',i2.2,'-',i2.2,'     ',i2.2,':',i2.2,':',i2.2 )") &
      '        Date and Time of Start of Run:', 2024, 3, 7, 9, 5, 1
    write (u, '(A)') rule()
  end subroutine

  subroutine tolerance_heads(u)
    integer, intent(in) :: u
    write (u, '(A)') rule()
    write (u, '(A)') framed('TOLERANCES', 59)
    write (u, '(A)') rule()
    write (u, '(A)') '      == TIME      TIME         Dt         DX           ABS          INF      ' &
      //'    REL         STOL          IU           RX         ==     '
    write (u, '(A)') '      == STEP     [Days]      [Days]       [-]          [-]          [-]      ' &
      //'    [-]          [-]          [-]          [-]        ==     '
    write (u, '(A)') rule()
    write (u, '(A)') repeat(' ', 139)
  end subroutine

  ! Value lines of the Config listing: 20 a line; a short last line (1 to 3
  ! values) or none is followed by an empty free-format record.
  subroutine reals(u, values)
    integer, intent(in) :: u
    real(8), intent(in) :: values(:)
    integer :: v, count
    count = 0
    do v = 1, size(values)
      count = count + 1
      if (count == 20) then
        write (u, '(2X, ES23.15E3)') values(v)
        count = 0
      else
        write (u, '(2X, ES23.15E3)', advance='no') values(v)
      end if
    end do
    if (count <= 3) write (u, *) ''
  end subroutine

  ! Block-array record: the active blocks' values in idv order, one line.
  subroutine record(u, values, factor)
    integer, intent(in) :: u
    real(8), intent(in) :: values(:), factor
    integer :: b
    do b = 1, nb - 1
      write (u, '(2X, ES23.15E3)', advance='no') values(idv(b)) * factor
    end do
    write (u, '(2X, ES23.15E3)') values(idv(nb)) * factor
  end subroutine

  subroutine field_file(name, values, factor)
    character(*), intent(in) :: name
    real(8), intent(in) :: values(:), factor
    integer :: f, b
    open (newunit=f, file=name, status='replace')
    write (f, '(A)', advance='no') 'TIME'//tab
    do b = 1, nb
      write (f, '(A, I0, A)', advance='no') 'Block ', b, tab
    end do
    write (f, *) ''
    ! A row: the time and one value per block, each a tab-ended cell, then a
    ! blank and the line end, as the head.
    write (f, '(2X, ES23.15E3, A)', advance='no') 0d0 / timeconv, tab
    do b = 1, nb
      write (f, '(2X, ES23.15E3, A)', advance='no') values(idv(b)) * factor, tab
    end do
    write (f, *) ''
    close (f)
  end subroutine

end program make_golden
