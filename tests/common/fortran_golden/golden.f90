! Reference records for fimres's Fortran-format renderer, as gfortran writes
! them. Each case prints a header line "case <id> <format>" ("*" for PRINT *
! layout) followed by one "[record]" line per record written; the brackets
! keep trailing blanks visible. tests/common/fortran_format_test.cpp holds
! the same cases (id, format, values) and compares its output with these.
!
! Regenerate golden.txt in this folder with
!   gfortran golden.f90 -o /tmp/golden && /tmp/golden > golden.txt
program golden
  use, intrinsic :: ieee_arithmetic, only: ieee_value, ieee_quiet_nan, ieee_positive_inf
  implicit none
  integer :: u
  character(len=:), allocatable :: f
  real(8) :: nan, inf, dmin
  real(4) :: nan4, inf4, smin
  integer :: i

  nan = ieee_value(1d0, ieee_quiet_nan)
  inf = ieee_value(1d0, ieee_positive_inf)
  nan4 = ieee_value(1.0, ieee_quiet_nan)
  inf4 = ieee_value(1.0, ieee_positive_inf)
  dmin = tiny(1d0) * epsilon(1d0)   ! smallest subnormal double
  smin = tiny(1.0) * epsilon(1.0)   ! smallest subnormal single

  ! ---- I
  call start('i4_typical', '(I4)'); write (u, f) 42; call finish()
  call start('i4_lower_case', '(i4)'); write (u, f) -42; call finish()
  call start('i4_zero', '(I4)'); write (u, f) 0; call finish()
  call start('i4_overflow', '(I4)'); write (u, f) 12345; call finish()
  call start('i4_negative_overflow', '(I4)'); write (u, f) -1234; call finish()
  call start('i22_date_field', '(I2.2)'); write (u, f) 7; call finish()
  call start('i22_zero', '(I2.2)'); write (u, f) 0; call finish()
  call start('i22_overflow', '(I2.2)'); write (u, f) 100; call finish()
  call start('i22_negative', '(I2.2)'); write (u, f) -1; call finish()
  call start('i42_negative', '(I4.2)'); write (u, f) -5; call finish()
  call start('i40_zero', '(I4.0)'); write (u, f) 0; call finish()
  call start('i0_negative', '(I0)'); write (u, f) -12; call finish()
  call start('i00_zero', '(I0.0)'); write (u, f) 0; call finish()
  call start('i20_int8_max', '(I20)'); write (u, f) huge(1_8); call finish()
  call start('i20_int8_min', '(I20)'); write (u, f) -huge(1_8) - 1_8; call finish()
  call start('i_repeat', '(3I4)'); write (u, f) 1, -22, 333; call finish()

  ! ---- F
  call start('f51_0p05', '(F5.1)'); write (u, f) 0.05d0; call finish()
  call start('f51_0p15', '(F5.1)'); write (u, f) 0.15d0; call finish()
  call start('f51_0p25', '(F5.1)'); write (u, f) 0.25d0; call finish()
  call start('f50_ties_to_even', '(4F5.0)'); write (u, f) 0.5d0, 2.5d0, 3.5d0, -2.5d0; call finish()
  call start('f51_negative_zero', '(F5.1)'); write (u, f) -0d0; call finish()
  call start('f51_negative_small', '(F5.1)'); write (u, f) -0.01d0; call finish()
  call start('f51_zero', '(F5.1)'); write (u, f) 0d0; call finish()
  call start('f51_overflow', '(2F5.1)'); write (u, f) 999.94d0, 999.96d0; call finish()
  call start('f51_negative_overflow', '(F5.1)'); write (u, f) -99.96d0; call finish()
  call start('f_leading_zero', '(F3.1,1X,F2.1,1X,F3.1,1X,F4.1)'); write (u, f) 0.1d0, 0.1d0, -0.1d0, -0.1d0; call finish()
  call start('f_zero_narrow', '(F2.1,1X,F1.1,1X,F3.0,1X,F2.0,1X,F1.0)'); write (u, f) 0d0, 0d0, 0d0, 0d0, 0d0; call finish()
  call start('f_no_decimals_below_one', '(F2.0,1X,F3.0,1X,F2.0)'); write (u, f) 0.4d0, -0.4d0, -0.4d0; call finish()
  call start('f0_minimal_width', '(F0.3,1X,F0.3,1X,F0.0)'); write (u, f) 1.5d0, -0.5d0, 0.5d0; call finish()
  call start('f103_typical', '(F10.3)'); write (u, f) 3.14159265d0; call finish()
  call start('f102_negative', '(F10.2)'); write (u, f) -1234.5678d0; call finish()
  call start('f_exact_decimal', '(F25.20)'); write (u, f) 0.1d0; call finish()
  call start('f_exact_decimal_real4', '(F25.20)'); write (u, f) 0.1; call finish()
  call start('f126_real4', '(F12.6)'); write (u, f) 1.1; call finish()
  call start('f_huge_value', '(F40.1)'); write (u, f) 1d30; call finish()
  call start('f_nan', '(F2.1,"|",F3.1,"|",F10.3)'); write (u, f) nan, nan, nan; call finish()
  call start('f_inf', '(F2.1,"|",F3.1,"|",F7.1,"|",F8.1,"|",F10.1)'); write (u, f) inf, inf, inf, inf, inf; call finish()
  call start('f_negative_inf', '(F3.1,"|",F4.1,"|",F8.1,"|",F9.1,"|",F10.1)'); write (u, f) -inf, -inf, -inf, -inf, -inf
  call finish()
  call start('f0_nan_inf', '(F0.1,"|",F0.1,"|",F0.1)'); write (u, f) nan, inf, -inf; call finish()

  ! ---- E
  call start('e124_values', '(E12.4)')
  write (u, f) 0d0, -0d0, 1d0, -1d0, 14.695949d0, 9.9996d0, 1d99, 1d100, 1d-99, 1d-100
  call finish()
  call start('e124e3_values', '(E12.4E3)')
  write (u, f) 0d0, 1d0, 14.695949d0, 1d99, 1d100, 1d-100, huge(1d0), tiny(1d0), dmin
  call finish()
  call start('e124_extremes', '(E12.4)'); write (u, f) huge(1d0), tiny(1d0), dmin; call finish()
  call start('e92e2', '(E9.2E2)'); write (u, f) 14.695949d0, 1d100, -1d-100; call finish()
  call start('e_narrow', '(E8.1,"|",E7.1,"|",E6.1,"|",E7.1,"|",E6.1,"|",E5.1)')
  write (u, f) -1d0, -1d0, -1d0, 1d0, 1d0, 1d0
  call finish()
  call start('e_exponent_width', '(E7.1E1,"|",E9.1E1,"|",E10.1E4)'); write (u, f) 1d-10, -1d10, -1d5; call finish()
  call start('e_ties_to_even', '(2E10.2)'); write (u, f) 0.125d0, 0.375d0; call finish()
  call start('e153_real4', '(E15.3)'); write (u, f) 1e30; call finish()
  call start('e_nan_inf', '(E9.2,"|",E4.1,"|",E10.3)'); write (u, f) nan, -inf, inf; call finish()

  ! ---- ES
  call start('es124_values', '(ES12.4)')
  write (u, f) 0d0, -0d0, 1d0, 0.5d0, 1d99, 1d100, 1d-100, -1.2345d-300
  call finish()
  call start('es156e3_pressure', '(ES15.6E3)'); write (u, f) 14.695949d0; call finish()
  call start('es2315e3_values', '(ES23.15E3)'); write (u, f) 14.695949d0, -1d-5, huge(1d0), dmin; call finish()
  call start('es100_values', '(ES10.0)'); write (u, f) 2.5d0, 95d0, 0d0; call finish()
  call start('es_narrow', '(ES8.1,"|",ES7.1)'); write (u, f) -1d0, -1d0; call finish()
  call start('es92_carry', '(ES9.2)'); write (u, f) 9.9996d0; call finish()
  call start('es_lower_case', '(es12.3e3)'); write (u, f) 1234.5678d0; call finish()
  call start('es_real4', '(ES15.7)'); write (u, f) 0.1; call finish()
  call start('es_nan_inf', '(ES9.1,"|",ES8.1,"|",ES3.1)'); write (u, f) -inf, inf, nan; call finish()

  ! ---- A, L
  call start('a_plain', '(A)'); write (u, f) 'hello'; call finish()
  call start('a_widths', '("[",A3,"][",A8,"][",A5,"][",A,"]")'); write (u, f) 'hello', 'hello', '', ''; call finish()
  call start('a74_short', '( A74 )'); write (u, f) 'FIMRES  fully implicit reservoir simulator'; call finish()
  call start('a74_long', '( A74 )')
  write (u, f) '0123456789012345678901234567890123456789012345678901234567890123456789012345678901234'
  call finish()
  call start('a_text_kinds', '(3A)'); write (u, f) 'ab', 'cd', 'ef'; call finish()
  call start('l_values', '(L1,L3,1X,L2)'); write (u, f) .true., .false., .true.; call finish()

  ! ---- X, literals, '/', ':'
  call start('x_trailing_dropped', '(A,5X)'); write (u, f) 'x'; call finish()
  call start('x_before_stop_dropped', '(A,5X,A)'); write (u, f) 'x'; call finish()
  call start('x_before_empty_text', '(A,5X,A,"|")'); write (u, f) 'x', ''; call finish()
  call start('x_without_comma', '(A,2XA)'); write (u, f) 'a', 'b'; call finish()
  call start('x_without_count', '(A,X,A)'); write (u, f) 'a', 'b'; call finish()
  call start('literal_quotes', '(''it''''s'',"a""b",''c""d'')'); write (u, f); call finish()
  call start('slash_records', '(A,/,A,//,A)'); write (u, f) 'x', 'y', 'z'; call finish()
  call start('slash_last', '(A,/)'); write (u, f) 'x'; call finish()
  call start('slash_reversion', '(A,/)'); write (u, f) 'x', 'y'; call finish()
  call start('slash_only', '(/)'); write (u, f); call finish()
  call start('slash_no_comma', '(I3/)'); write (u, f) 1, 2; call finish()
  call start('slash_repeated', '(A,2/A)'); write (u, f) 'a', 'b'; call finish()
  call start('slash_group', '(I3,2(/))'); write (u, f) 1; call finish()
  call start('colon_stops', '(3(I2,:,","))'); write (u, f) 1, 2; call finish()
  call start('colon_full', '(3(I2,:,","))'); write (u, f) 1, 2, 3; call finish()
  call start('colon_no_values', '("a",:,"b",I2)'); write (u, f); call finish()
  call start('blanks_inside', '( 1 0 X , A 3 , e s 1 0 . 2 e 3 )'); write (u, f) 'abcd', 1.5d0; call finish()

  ! ---- formats the simulator writes
  call start('step_line_full', '(10X,A,F5.1,A,I2)'); write (u, f) 'Time =', 1.5d0, ' days, step', 3; call finish()
  call start('step_line_two', '(10X,A,F5.1,A,I2)'); write (u, f) 'Time =', 12.25d0; call finish()
  call start('step_line_one', '(10X,A,F5.1,A,I2)'); write (u, f) 'Time ='; call finish()
  call start('step_line_none', '(10X,A,F5.1,A,I2)'); write (u, f); call finish()
  call start('value_line_full', '(10X,A,ES15.6E3,2XA)'); write (u, f) 'Pressure', 14.695949d0, 'psia'; call finish()
  call start('value_line_two', '(10X,A,ES15.6E3,2XA)'); write (u, f) 'Pressure', 14.695949d0; call finish()
  call start('date_line', &
      '( A33,''   '',i4,''-'',i2.2,''-'',i2.2,''     '',i2.2,'':'',i2.2,'':'',i2.2 )')
  write (u, f) 'Simulation started', 2024, 3, 7, 9, 5, 0
  call finish()

  ! ---- reversion and termination
  call start('reversion_3i4', '(3I4)'); write (u, f) (i, i = 1, 7); call finish()
  call start('reversion_pairs', '(2(A,I2))'); write (u, f) 'a', 1, 'b', 2, 'c', 3; call finish()
  call start('reversion_f62', '(A,2(1X,F6.2))'); write (u, f) 'x', 1d0, 2d0, 3d0, 4d0; call finish()
  call start('reversion_nested', '(I2,2(I3,(I4)),I5)'); write (u, f) (i, i = 1, 12); call finish()
  call start('reversion_nested_short', '(I2,2(I3,(I4)),I5)'); write (u, f) (i, i = 1, 7); call finish()
  call start('reversion_tail', '("a",3(1x,i3),"b")'); write (u, f) (i, i = 1, 7); call finish()
  call start('reversion_deep', '(i2,3(i3,2(i4)),"b")'); write (u, f) (i, i = 1, 22); call finish()
  call start('literals_before_stop', '(2(1x,"lit"),i3)'); write (u, f); call finish()
  call start('literals_in_group_stop', '(2(1x,"lit",i3))'); write (u, f) 1; call finish()

  ! ---- list-directed (PRINT *)
  call start('ld_real8', '*'); write (u, *) 1d0; call finish()
  call start('ld_real4', '*'); write (u, *) 1.0; call finish()
  call start('ld_text_real8', '*'); write (u, *) 'abc', 1d0; call finish()
  call start('ld_text_real4', '*'); write (u, *) 'abc', 1.0; call finish()
  call start('ld_text_integer', '*'); write (u, *) 'abc', 1; call finish()
  call start('ld_text_text', '*'); write (u, *) 'abc', 'def'; call finish()
  call start('ld_text_text_blanks', '*'); write (u, *) 'abc ', 'def '; call finish()
  call start('ld_text', '*'); write (u, *) 'abc'; call finish()
  call start('ld_empty_text', '*'); write (u, *) ''; call finish()
  call start('ld_nothing', '*'); write (u, *); call finish()
  call start('ld_integers', '*'); write (u, *) 1, 2, huge(1), -huge(1) - 1; call finish()
  call start('ld_integer8', '*'); write (u, *) 123_8, -huge(1_8) - 1_8; call finish()
  call start('ld_logicals', '*'); write (u, *) .true., .false., 'x', .true., 1, 'y'; call finish()
  call start('ld_mix', '*'); write (u, *) 1, 'x', 2.5d0, 'y', 2.5, 'z'; call finish()
  call start('ld_zeros', '*'); write (u, *) 0d0, -0d0, 0.0, -0.0; call finish()
  call start('ld_tenths', '*'); write (u, *) 0.1d0, 0.1, -0.1d0, -0.1; call finish()
  call start('ld_real8_range', '*'); write (u, *) 1d15, 1d16, 1d17, 99999999999999984d0, 123456789d0; call finish()
  call start('ld_real8_small', '*'); write (u, *) 0.1d0, 9.99999d-2, 1d-2, 1d-100; call finish()
  call start('ld_real4_range', '*'); write (u, *) 0.1, 9.99999e-2, 1e-2, 1e-30, 1e30, 1e8, 1e9, 123456789.0; call finish()
  call start('ld_real8_extremes', '*'); write (u, *) 1d100, 1d300, -1d-300, huge(1d0), tiny(1d0), dmin; call finish()
  call start('ld_real4_extremes', '*'); write (u, *) huge(1.0), tiny(1.0), smin; call finish()
  call start('ld_nan_inf8', '*'); write (u, *) nan, inf, -inf; call finish()
  call start('ld_nan_inf4', '*'); write (u, *) nan4, inf4, -inf4; call finish()
  call start('ld_text_real_text', '*'); write (u, *) 'T=', 3.5d0, ' days'; call finish()
  call start('ld_label_values', '*'); write (u, *) 'Pressure (psia):', 14.695949d0, 1d0 / 3d0, 2.0 / 3.0; call finish()

contains

  ! Opens a scratch file for one case and announces it on standard output.
  subroutine start(id, fmt)
    character(len=*), intent(in) :: id, fmt
    write (*, '(4A)') 'case ', id, ' ', fmt
    f = fmt
    open (newunit=u, status='scratch', form='formatted', action='readwrite')
  end subroutine start

  ! Copies each record of the scratch file, trailing blanks included, as [record].
  subroutine finish()
    character(len=4096) :: buf
    integer :: n, ios
    rewind (u)
    do
      read (u, '(A)', advance='no', size=n, iostat=ios) buf
      if (is_iostat_end(ios)) exit
      if (.not. is_iostat_eor(ios)) error stop 'record too long or unreadable'
      write (*, '(3A)') '[', buf(1:n), ']'
    end do
    close (u)
  end subroutine finish

end program golden
