! Reference results of list-directed reads, as gfortran does them, for
! fimres's keyword-file record reader. Each READ below has its twin in
! tests/keyword_case/record_reader_test.cpp, made on the same records.txt in
! the same order; the test compares its output with records_golden.txt.
!
! Regenerate records_golden.txt in this folder with
!   gfortran records.f90 -o /tmp/records && (cd . && /tmp/records) > records_golden.txt
program records
  implicit none
  real(8) :: r(6)
  integer :: n(3), ios
  character(len=10) :: s(3)
  character(len=20) :: w

  open (100, file='records.txt', status='old', action='read')

  r = -1d0
  read (100, *, iostat=ios) r(1:6)
  call reals('repeat_counts', ios, r, 6)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('slash_keeps_rest', ios, r, 3)

  s = '?'
  read (100, *, iostat=ios) s(1:2)
  call texts('quoted_text', ios, s, 2)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('row_over_two_lines', ios, r, 3)
  r = -1d0
  read (100, *, iostat=ios) r(1)
  call reals('after_continued_row', ios, r, 1)

  s = '?'; n = -1
  read (100, *, iostat=ios) s(1), n(1)
  call texts('text_after_values', ios, s, 1)
  call ints('text_after_values', ios, n, 1)

  s = '?'; n = -1
  read (100, *, iostat=ios) s(1), n(1)
  call texts('keyword_then_number_line', ios, s, 1)
  call ints('keyword_then_number_line', ios, n, 1)

  s = '?'; n = -1
  read (100, *, iostat=ios) s(1), n(1)
  call status('real_in_integer_field', ios)

  w = '?'
  read (100, *, iostat=ios) w
  call texts('bare_path', ios, [w(1:10), w(11:20)], 2)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('null_value', ios, r, 3)

  s = '?'
  read (100, *, iostat=ios) s(1)
  call texts('doubled_apostrophe', ios, s, 1)

  n = -1
  read (100, *, iostat=ios) n(1:3)
  call ints('integer_repeat', ios, n, 3)

  s = '?'
  read (100, *, iostat=ios) s(1)
  call texts('long_name_cut', ios, s, 1)

  r = -1d0
  read (100, *, iostat=ios) r(1:5)
  call reals('number_forms', ios, r, 5)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('blank_line_skipped', ios, r, 3)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('leading_comma', ios, r, 3)

  r = -1d0
  read (100, *, iostat=ios) r(1)
  call status('word_in_real_field', ios)

  s = '?'; r = -1d0
  read (100, *, iostat=ios) s(1), s(2), r(1)
  call texts('quotes_of_both_kinds', ios, s, 2)
  call reals('quotes_of_both_kinds', ios, r, 1)

  r = -1d0
  read (100, *, iostat=ios) r(1:3)
  call reals('repeated_null', ios, r, 3)

  n = -1; r = -1d0
  read (100, *, iostat=ios) n(1), n(2), r(1)
  call ints('signs', ios, n, 2)
  call reals('signs', ios, r, 1)

  r = -1d0
  read (100, *, iostat=ios) r(1)
  call status('end_of_file', ios)

contains

  subroutine status(id, ios)
    character(len=*), intent(in) :: id
    integer, intent(in) :: ios
    if (ios > 0) then
      write (*, '(A)') 'case ' // id // ' error'
    else if (ios < 0) then
      write (*, '(A)') 'case ' // id // ' end_of_file'
    else
      write (*, '(A)') 'case ' // id // ' ok'
    end if
  end subroutine

  subroutine reals(id, ios, v, m)
    character(len=*), intent(in) :: id
    integer, intent(in) :: ios, m
    real(8), intent(in) :: v(:)
    integer :: i
    call status(id, ios)
    do i = 1, m
      write (*, '(A,ES24.16E3)') 'real ', v(i)
    end do
  end subroutine

  subroutine ints(id, ios, v, m)
    character(len=*), intent(in) :: id
    integer, intent(in) :: ios, m
    integer, intent(in) :: v(:)
    integer :: i
    call status(id, ios)
    do i = 1, m
      write (*, '(A,I0)') 'integer ', v(i)
    end do
  end subroutine

  subroutine texts(id, ios, v, m)
    character(len=*), intent(in) :: id
    integer, intent(in) :: ios, m
    character(len=*), intent(in) :: v(:)
    integer :: i
    call status(id, ios)
    do i = 1, m
      write (*, '(A)') 'text [' // v(i) // ']'
    end do
  end subroutine

end program records
